/*
 * Builds a fixed-size dialog that shows one song's lyrics and lets the user copy or save the text
 * on view. The constructor builds the widgets and an overlay; the opener then calls either
 * setLrcInfo, which stores the lyrics and displays them, or startPreview, which covers the dialog
 * until setLrcInfo comes. The check box is the single state that picks between the two stored
 * texts, for the display as well as for Copy and Download. Closing waits for a notice that is
 * still on screen.
 */
#include "workspace/PreviewWd.h"

#include "core/GAnalytics.h"
#include "lyrics/LyricFileSaving.h"
#include "search/page/SearchLoadingWd.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/OwnedSingleShot.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The text and its check box get the height that is left: 622 less the title's 62, the button
// row's 24 + 36 and the bottom margin of 16 makes 484 pixels.
const int kWidth = 480;
const int kHeight = 622;
const int kTitleHeight = 62;

const char kContentStyle[] = "QWidget{\n\tbackground-color: rgb(255, 255, 255);\n\tborder-radius:8px;\n}";

// Qt reads eight-digit colours as #AARRGGBB, so #1A1C8DFC is the blue #1C8DFC at alpha 26 of 255,
// about a tenth opaque.
const char kTextAreaStyle[] =
    "QTextEdit{border:none;border-radius:4px;background:#1A1C8DFC;padding:11px 4px 12px 10px;"
    "font-size:14px;line-height:24px;color:#101417;}"
    "QScrollBar:vertical{width:4px;background:transparent;margin:0;}"
    "QScrollBar::handle:vertical{background:#D9D9D9;border-radius:2px;min-height:20px;max-height:40px;}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}";

const char kBottomStyle[] =
    "QPushButton{border-radius:18px;border:1px solid #1C8DFC;font-size:16px;font-weight:460;}"
    "QPushButton:disabled{color:#BFBFBF;border-color:#D9D9D9;background:#F5F5F5;}"
    "QPushButton#copyBtn{color:#128cf1;border-color:#128cf1;background:#FFFFFF;}"
    "QPushButton#copyBtn:hover{background:#1A1C8DFC;}"
    "QPushButton#downloadBtn{background:#1C8DFC;color:#FFFFFF;}"
    "QPushButton#downloadBtn:hover{border:none;background:rgba(18, 140, 241, 50);}";

// Translated at each call, so it follows a change of language. The context has to stay "QObject":
// this class's tr() would look the text up under PreviewWd instead.
QString noLyricsMarker()
{
    return QCoreApplication::translate("QObject", "No Lyrics Available");
}

} // namespace

PreviewWd::PreviewWd(QWidget *parent)
    : BaseDialog(parent, true)
{
    initUI();
    m_loading = new SearchLoadingWd(this);
    m_loading->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0);"));
    m_loading->hide();

    connect(m_checkBox, &QCheckBox::toggled, this, &PreviewWd::onCheckToggled);
    connect(m_copyBtn, &QPushButton::clicked, this, &PreviewWd::onCopyClicked);
    connect(m_downloadBtn, &QPushButton::clicked, this, &PreviewWd::onDownloadClicked);
    connect(m_closeBtn, &QPushButton::clicked, this, &PreviewWd::onCloseClicked);

    // The zero delay leaves the centring and the overlay's size to the event loop, after the
    // opener's own setup calls.
    startOwnedSingleShot(this, QStringLiteral("placeTimer"), 0, [this]() {
        centerWindow(false);
        m_loading->setGeometry(rect());
    });
}

void PreviewWd::initUI()
{
    showCaption(false);
    setCaptionHeight(kTitleHeight);
    enableCaptionCanMove(true);

    auto *frameLayout = new QVBoxLayout(baseMainFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);

    m_content = new QWidget(baseMainFrame);
    m_content->setObjectName(QStringLiteral("PreviewWd"));
    m_content->setFixedSize(kWidth, kHeight);
    m_content->setStyleSheet(QString::fromLatin1(kContentStyle));
    frameLayout->addWidget(m_content);

    auto *layout = new QVBoxLayout(m_content);
    layout->setSpacing(0);
    // The right margin is 0 because the rows bring their own: 12 for the title, which puts the
    // close button nearer to the edge, and 24 for the text and the buttons. The text area is thus
    // 480 - 24 - 24 = 432 pixels wide.
    layout->setContentsMargins(24, 0, 0, 16);

    auto *titleWd = new QWidget(m_content);
    titleWd->setObjectName(QStringLiteral("titleWd"));
    titleWd->setFixedHeight(kTitleHeight);
    auto *titleLayout = new QHBoxLayout(titleWd);
    titleLayout->setSpacing(6);
    titleLayout->setContentsMargins(0, 12, 12, 0);
    m_title = new QLabel(titleWd);
    m_title->setObjectName(QStringLiteral("label"));
    m_title->setStyleSheet(QStringLiteral("font-size:16px;font-weight:460;color:#101417;"));
    titleLayout->addWidget(m_title);
    titleLayout->addStretch();
    m_closeBtn = new QPushButton(titleWd);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setFixedSize(16, 16);
    m_closeBtn->setCursor(Qt::PointingHandCursor);
    m_closeBtn->setStyleSheet(QStringLiteral("border:none;"));
    m_closeBtn->setIcon(QIcon(QStringLiteral(":/image/x.png")));
    m_closeBtn->setIconSize(QSize(12, 12));
    titleLayout->addWidget(m_closeBtn, 0, Qt::AlignTop);
    layout->addWidget(titleWd);

    auto *contentWd = new QWidget(m_content);
    contentWd->setObjectName(QStringLiteral("contentWd"));
    contentWd->setStyleSheet(QString::fromLatin1(kTextAreaStyle));
    auto *contentLayout = new QVBoxLayout(contentWd);
    contentLayout->setSpacing(12);
    contentLayout->setContentsMargins(0, 0, 24, 0);
    m_textEdit = new QTextEdit(contentWd);
    m_textEdit->setObjectName(QStringLiteral("textEdit"));
    m_textEdit->setReadOnly(true);
    m_textEdit->setAcceptRichText(false);
    m_textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contentLayout->addWidget(m_textEdit);
    m_checkBox = new QCheckBox(contentWd);
    m_checkBox->setObjectName(QStringLiteral("checkBox"));
    m_checkBox->setStyleSheet(QStringLiteral("font-size:12px;color:#797979;"));
    contentLayout->addWidget(m_checkBox);
    layout->addWidget(contentWd);

    auto *bottomWd = new QWidget(m_content);
    bottomWd->setObjectName(QStringLiteral("bottomWd"));
    bottomWd->setStyleSheet(QString::fromLatin1(kBottomStyle));
    auto *bottomLayout = new QHBoxLayout(bottomWd);
    bottomLayout->setSpacing(24);
    bottomLayout->setContentsMargins(0, 24, 24, 0);
    bottomLayout->addStretch();
    m_copyBtn = new QPushButton(bottomWd);
    m_copyBtn->setObjectName(QStringLiteral("copyBtn"));
    m_copyBtn->setMinimumSize(104, 36);
    m_copyBtn->setCursor(Qt::PointingHandCursor);
    bottomLayout->addWidget(m_copyBtn);
    m_downloadBtn = new QPushButton(bottomWd);
    m_downloadBtn->setObjectName(QStringLiteral("downloadBtn"));
    m_downloadBtn->setMinimumSize(140, 36);
    m_downloadBtn->setCursor(Qt::PointingHandCursor);
    bottomLayout->addWidget(m_downloadBtn);
    bottomLayout->addStretch();
    layout->addWidget(bottomWd);

    // Needs the labels and buttons above to exist, as it sets their texts without a null check.
    retranslate();
    baseMainFrame->setFixedSize(kWidth, kHeight);
    useFrameSize();
    setBorderRadius(16);
}

// Holds the texts that depend on the language, so that construction and a later LanguageChange go
// through the same code.
void PreviewWd::retranslate()
{
    setWindowTitle(tr("Loading"));
    m_title->setText(tr("Lyrics Preview"));
    m_checkBox->setText(tr("Show TimeStamp"));
    m_copyBtn->setText(tr("Copy"));
    m_downloadBtn->setText(tr("Download"));
}

void PreviewWd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    BaseDialog::changeEvent(event);
}

// The texts are stored before anything is displayed, since onCheckToggled reads the members.
// Without synchronised lyrics the check box is hidden and left unchecked, so shownText() gives the
// plain lyrics. A further call replaces the texts of the one before.
void PreviewWd::setLrcInfo(const LyricInfo &info)
{
    plainLyrics = info.plainLyrics;
    syncedLyrics = info.syncedLyrics;
    songInfo = info.songInfo;
    m_loading->hide();

    const bool hasSynced = !syncedLyrics.isEmpty();
    m_checkBox->setVisible(hasSynced);
    {
        // Shown below whether or not the state changes.
        const QSignalBlocker blocker(m_checkBox);
        m_checkBox->setChecked(hasSynced);
    }
    // setChecked() signals a change of state only: for a song with plain lyrics alone, a box
    // already unchecked would stay silent and the text area would keep its old contents.
    onCheckToggled(hasSynced);
}

void PreviewWd::startPreview()
{
    // The overlay is in no layout, so it takes the dialog's current size here, and raise() puts it
    // above its siblings.
    m_loading->setGeometry(rect());
    m_loading->show();
    m_loading->raise();
}

QString PreviewWd::shownText() const
{
    // Has to choose by the same rule as onCheckToggled, or Copy and Download would take another
    // text than the one displayed.
    return m_checkBox->isChecked() ? syncedLyrics : plainLyrics;
}

void PreviewWd::onCheckToggled(bool bToggled)
{
    // Lyrics are data: markup in them is shown as written.
    m_textEdit->setPlainText(bToggled ? syncedLyrics : plainLyrics);
    // Nothing to keep when all there is to show is the marker.
    const bool onlyMarker = !bToggled && plainLyrics.contains(noLyricsMarker());
    m_copyBtn->setVisible(!onlyMarker);
    m_downloadBtn->setVisible(!onlyMarker);
}

void PreviewWd::onCopyClicked()
{
    // The notice is given the dialog's rectangle in screen coordinates. onCloseClicked looks for
    // it among the dialog's children.
    AutoCloseMessageBox::show(tr("Copied successfully."), QRect(mapToGlobal(QPoint(0, 0)), size()), this);
    QApplication::clipboard()->setText(shownText());
    GAnalytics::instance()->sendEvent(QStringLiteral("lyrics_search_copy"));
}

void PreviewWd::onDownloadClicked()
{
    // The result row calls setFileName() before exec(), so the name is set by the time a click can
    // arrive.
    saveLrcFile(fileName, shownText(), this, false, false);
    GAnalytics::instance()->sendEvent(QStringLiteral("lyrics_search_download"));
}

// Closes at once unless a notice is visible. Then the close is tied to the end of the first such
// notice found, so that the dialog does not vanish under it.
void PreviewWd::onCloseClicked()
{
    const QList<AutoCloseMessageBox *> notes = findChildren<AutoCloseMessageBox *>();
    for (AutoCloseMessageBox *note : notes) {
        if (note->isVisible()) {
            // Further clicks while the notice is up add no second connection. UniqueConnection can
            // tell because both ends are member functions; it could not with a lambda.
            connect(note, &QDialog::finished, this, &QWidget::close, Qt::UniqueConnection);
            return;
        }
    }
    close();
}
