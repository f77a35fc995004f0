/*
 * Shows a tip over its parent that names the current download format and quality. tipLabelText()
 * builds the sentence from Config at construction, on a format change and after a language change.
 * Both ways out go through closeDialog(), which also turns off the first-show setting. The frame
 * takes its parent's size in resizeEvent().
 */
#include "mainwindow/HowToDownloadForSearch.h"
#include "ui_HowToDownloadForSearch.h"

#include "core/AppColor.h"
#include "core/Config.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>

namespace {
// From this quality on, an MP4 download takes the best quality offered.
const int kBestVideoQuality = 8640;
} // namespace

HowToDownloadForSearch::HowToDownloadForSearch(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::HowToDownloadForSearch)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    tipLabelText();

    // Appended to the form's own sheet, since setStyleSheet() replaces the whole text.
    ui->background->setStyleSheet(
        ui->background->styleSheet()
        + QStringLiteral("QPushButton { background: %1; color: %3;}QPushButton:hover { background: %2; }")
              .arg(QStringLiteral("rgba(28, 141, 252, 1)"), QStringLiteral("rgba(28, 141, 252, 0.7)"),
                   AppColor::Instance()->appButtonText()));

    connect(ui->close, &StdLabel::sClicked, this, &HowToDownloadForSearch::closeDialog);
    connect(ui->gotoSettings, &QPushButton::clicked, this, &HowToDownloadForSearch::gotoSettings);
    connect(Config::Instance(), &Config::sSettingDownloadFormatChanged, this, &HowToDownloadForSearch::tipLabelText);
}

HowToDownloadForSearch::~HowToDownloadForSearch()
{
    delete ui;
}

// Moves the inner widget within the frame; the frame itself stays put.
void HowToDownloadForSearch::moved(QPoint point)
{
    ui->widget->move(point);
}

// The unit depends on the format: MP3 at 320 reads "320k", MP4 at 1080 reads "1080p", and MP4 at
// 8640 or above reads "Best".
void HowToDownloadForSearch::tipLabelText()
{
    Config *config = Config::Instance();
    const QString format = config->getSettingDownloadFormat().toUpper();
    const int quality = config->getSettingDownloadQuality();
    QString qualityText;
    if (format != QLatin1String("MP4"))
        qualityText = QString::number(quality) + QLatin1Char('k');
    else if (quality < kBestVideoQuality)
        qualityText = QString::number(quality) + QLatin1Char('p');
    else
        qualityText = tr("Best");
    ui->tipLabel->setText(
        tr("<html><head/><body><p><span style=\"font-size:12pt;\">Click \"%3<span style=\"font-size:12pt;\">\" to "
           "download with just one-click. Your current format and quality are %1 and %2.</span></p></body></html>")
            .arg(format, qualityText, format));
}

void HowToDownloadForSearch::closeDialog()
{
    close();
    Config::Instance()->setFirstShowSearchHowtoDownloadTooltip(false);
}

void HowToDownloadForSearch::gotoSettings()
{
    closeDialog();
    // Emitted after closing, so the tip is already hidden when the settings open.
    emit sOpenSettings();
}

void HowToDownloadForSearch::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Puts the form's default texts back, so the tip sentence has to be rebuilt after it.
        ui->retranslateUi(this);
        tipLabelText();
        return;
    }
    QFrame::changeEvent(event);
}

void HowToDownloadForSearch::keyPressEvent(QKeyEvent *event)
{
    // Only the two buttons close the tip.
    event->ignore();
}

void HowToDownloadForSearch::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    QWidget *owner = parentWidget();
    if (!owner)
        return;
    // Changes the size from within a resize event; once the frame matches its parent, a further
    // call changes nothing, so this does not recurse endlessly.
    setGeometry(0, 0, owner->width(), owner->height());
    // Inside the first show the new size reaches no resize event of its own,
    // so the form is laid out to it here.
    if (layout())
        layout()->setGeometry(rect());
}
