/*
 * Builds the guide overlay, fits it to the main window and words it for the running brand. The
 * constructor sets geometry, window flags and styles, then calls updateText(), which a language
 * change calls again. Both buttons and the help link end in close(), the link after emitting its
 * signal. The dimming is painted by the dialog itself, beneath its child widgets.
 */
#include "mainwindow/HowToDownload10.h"
#include "ui_HowToDownload10.h"

#include "core/AppColor.h"
#include "core/AppInfo.h"
#include "core/InitSkin.h"
#include "mainwindow/MainWindow.h"
#include "widgets/WindowShadow.h"

#include <QEvent>
#include <QPainter>

namespace {
// QT_TRANSLATE_NOOP only marks a text for extraction and leaves it in English; translated() looks
// it up at run time. The context string must be the same in both places, or the lookup finds
// nothing and returns the English text.
const char *const kSearchOrPaste = QT_TRANSLATE_NOOP("HowToDownload10",
                                                     "Search by keywords or paste URLs.Then, click on the Search button.");
const char *const kTypeSongs = QT_TRANSLATE_NOOP("HowToDownload10",
                                                 "Type songs, artists, albums,or lyrics.Then, click on the Search button.");
const char *const kMp4OrMp3 = QT_TRANSLATE_NOOP(
    "HowToDownload10", "Tip 1. Click \"MP4\" or \"MP3\" button to download directly according to your settings.");

QString translated(const char *text)
{
    return QCoreApplication::translate("HowToDownload10", text);
}
} // namespace

HowToDownload10::HowToDownload10(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::HowToDownload10)
{
    ui->setupUi(this);
    setModal(true);

    // Covers the main window with its title bar.
    if (g_mainWindow) {
        // The size is taken once, here, so the guide does not follow a later resize of the main
        // window. A main window 800 wide and 600 high gives a guide of 800 by 622. Without a main
        // window the form's own size stays.
        move(g_mainWindow->pos());
        setFixedSize(g_mainWindow->width(), g_mainWindow->height() + 22);
    }
    ui->closeBtn->move(20, 20);
    // Set before the guide is shown, because setWindowFlags() hides a visible widget.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    WindowShadow::prepare(this);

    // The arguments go by number, not by position in the text: %1 is the normal background, %2 the
    // hover background and %3 the text colour.
    ui->howtodownload_gotitBtn->setStyleSheet(
        QStringLiteral("QPushButton#howtodownload_gotitBtn{ background: %1; border-radius:8px; font-size:16px; "
                       "font-weight:460; color: %3;}QPushButton#howtodownload_gotitBtn:hover { background: %2; }")
            .arg(QStringLiteral("rgba(28, 141, 252, 1)"), QStringLiteral("rgba(28, 141, 252, 0.7)"),
                 AppColor::Instance()->appButtonText()));

    const QString name = AppInfo::Instance()->appName();
    QString panel = QStringLiteral("#F7FBFF");
    if (name == QLatin1String("Nuvotta")) {
        panel = QStringLiteral("rgba(255, 249, 250, 1)");
        ui->howtodl_label1->setText(
            tr("Search by username, hashtag, or any term related to the topic you are interested in."));
        ui->howtodl_label2->setText(translated(kMp4OrMp3));
    }
    if (name == QLatin1String("Welbrisk"))
        panel = QStringLiteral("rgba(255, 249, 250, 1)");
    else if (name == QLatin1String("Birrasol"))
        panel = QStringLiteral("rgba(250, 249, 255, 1)");
    // The selector names one widget, so the panel colour does not spread to the dialog's other
    // children.
    setStyleSheet(QStringLiteral("QWidget#background { border-radius: 8px; background-color: %1; }").arg(panel));

    const QString key = brandKey();
    ui->HowToDownload_1->setStyleSheet(QStringLiteral("border-image:url(:/image/HowToDownload_1_%1.png)").arg(key));
    ui->HowToDownload_2->setStyleSheet(QStringLiteral("border-image:url(:/image/HowToDownload_2_%1.png)").arg(key));
    ui->HowToDownload_3->setStyleSheet(QStringLiteral("border-image:url(:/image/HowToDownload_3_%1.png)").arg(key));

    connect(ui->closeBtn, &QPushButton::clicked, this, &HowToDownload10::onCloseClicked);
    connect(ui->howtodownload_gotitBtn, &QPushButton::clicked, this, &HowToDownload10::onGotItClicked);
    connect(ui->stillHaveQuestionLabel, &StdLabel::sClicked, this, &HowToDownload10::onHelpClicked);

    // Comes last, so the captions it sets are the ones shown first.
    updateText();
}

HowToDownload10::~HowToDownload10()
{
    // Frees only the struct of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

// Sets the common captions first and then lets the brand replace some of them, so the order
// matters. A brand named in no branch keeps whatever the first label already shows, because that
// label has no common text here.
void HowToDownload10::updateText()
{
    const QString step2 = tr("Tip 2. Click \"Download\" button to select formats and quality, and download.");
    ui->howtodl_label2->setText(
        tr("Tip 1. Click \"MP3\" or \"MP4\" button to download directly according to your Settings."));
    ui->howtodl_label3->setText(step2);
    ui->stillHaveQuestionLabel->setText(
        tr("<html><head/><body><p>Have question? Go to <span style=\"text-decoration: underline;\">Help "
           "Center</span> &gt;</p></body></html>"));

    const QString name = AppInfo::Instance()->appName();
    if (name == QLatin1String("Nuvotta")) {
        ui->howtodl_label1->setText(
            tr("Search by username, hashtag, or any term related to the topic you are interested in."));
        ui->howtodl_label2->setText(translated(kMp4OrMp3));
        ui->howtodl_label3->setText(step2);
    } else if (name == QLatin1String("Welbrisk") || name == QLatin1String("Ralvest")
               || name == QLatin1String("Varnock") || name == QLatin1String("Quistal")
               || name == QLatin1String("Glimsey") || name == QLatin1String("Dunmaro")
               || name == QLatin1String("Zorvik")) {
        ui->howtodl_label1->setText(translated(kSearchOrPaste));
    } else if (name == QLatin1String("Tonvero") || name == QLatin1String("Birrasol")
               || name == QLatin1String("Lupeko") || name == QLatin1String("Oskerra")
               || name == QLatin1String("Ferrowtone")) {
        ui->howtodl_label1->setText(translated(kTypeSongs));
    }
    // Separate from the chain above because this brand needs both the shared first caption and its
    // own second one.
    if (name == QLatin1String("Zorvik"))
        ui->howtodl_label2->setText(translated(kMp4OrMp3));
}

void HowToDownload10::setLabel1Text(const QString &text)
{
    ui->howtodl_label1->setText(text);
}

void HowToDownload10::setLabel2Text(const QString &text)
{
    ui->howtodl_label2->setText(text);
}

void HowToDownload10::setLabel3Text(const QString &text)
{
    ui->howtodl_label3->setText(text);
}

void HowToDownload10::setHelpText(const QString &text)
{
    ui->stillHaveQuestionLabel->setText(text);
}

void HowToDownload10::onCloseClicked()
{
    close();
}

void HowToDownload10::onGotItClicked()
{
    close();
}

void HowToDownload10::onHelpClicked()
{
    // Emitted before closing, so directly connected slots run while the guide is still visible.
    emit sOpenHelpCenter();
    close();
}

// Black with alpha 127 of 255 covers at about half strength: a white pixel of 255 comes out near
// 128.
void HowToDownload10::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // The dimming layer; the panel draws itself over it through its style.
    QPainter painter(this);
    painter.setBrush(QBrush(QColor(0, 0, 0, 127), Qt::SolidPattern));
    painter.drawRect(rect());
}

void HowToDownload10::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        updateText();
        return;
    }
    QDialog::changeEvent(event);
}
