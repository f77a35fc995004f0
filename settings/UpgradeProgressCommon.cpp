/*
 * Carries the behaviour that does not depend on which Qt window class is used, working through the
 * plain window pointer and the form's widget pointers. The deriving constructor must call
 * setUpForm() before it uses any method that shows something, as those write through the stored
 * pointers without a check. The form has two faces, download and not opened; within the first, the
 * percent label and "Failed" take turns.
 */
#include "settings/UpgradeProgressCommon.h"

#include "core/AppColor.h"
#include "core/FileHelpers.h"
#include "settings/InstallerDownload.h"
#include "settings/UpgradeDownloadPage.h"
#include "widgets/StdLabel.h"
#include "widgets/WindowShadow.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>

namespace {
// The close cross sits on the card's top-left corner.
const QPoint kCloseButtonPosition(39, 52);
} // namespace

// The window becomes the download's parent and so deletes it. For that its Qt part must already be
// constructed, which is why the deriving classes name their Qt base before this one.
UpgradeProgressCommon::UpgradeProgressCommon(QWidget *window)
    : m_window(window)
    , m_download(new InstallerDownload(window))
    , m_drag(window)
{
}

UpgradeProgressCommon::~UpgradeProgressCommon() = default;

void UpgradeProgressCommon::setUpForm(const Form &form, const QString &actionButtonStyle)
{
    // Copies pointers only; the widgets still belong to the window.
    m_form = form;
    m_form.closeBtn->move(kCloseButtonPosition);
    // The text starts where the link below it starts.
    m_form.textBrowser->document()->setDocumentMargin(0);
    m_window->resize(kWidth, kHeight);
    m_window->setMaximumSize(kWidth, kHeight);
    WindowShadow::prepare(m_window);

    const QString button = AppColor::Instance()->appButton();
    // The form's own sheet comes first and the action button's last, because of two equally
    // specific rules the later one wins. The button colour replaces each %1 of the common part
    // only: both link buttons and the filled part of the bar.
    QString style = m_window->styleSheet();
    style += QStringLiteral(
        "QWidget#widget { background-image: url(:/image/upgrade_dialog_bg.png); background-repeat: no-repeat; }"
        "QLabel#label { font-size: 24px; font-weight: 600; color: #000000; }"
        "QTextBrowser#textBrowser { border: none; background: transparent; font-size: 14px; color: #4A4A4A; }"
        "QPushButton#clickHereDownloadBtn { border: none; background: transparent; text-align: left; "
        "text-decoration: underline; font-size: 14px; color: %1; }"
        "QProgressBar#progressBar { background: #EBEBEB; border: none; border-radius: 3px; }"
        "QProgressBar#progressBar::chunk { background: %1; border-radius: 3px; }"
        "QLabel#progressLabel { font-size: 14px; color: #9C9C9C; }"
        "QLabel#failedLabel { font-size: 14px; color: #FF0000; }"
        "StdLabel#cancelBtnLabel { background: #C6C6C6; color: #FFFFFF; border-radius: 24px; font-size: 20px; }"
        "QPushButton#closeBtn { border: none; background: transparent; image: url(:/image/white_x.png); }"
        "QLabel#notOpenedLabel { font-size: 14px; color: #4A4A4A; }"
        "QLineEdit#installerPathEdit { border: none; background: transparent; font-size: 12px; color: #9C9C9C; }"
        "QPushButton#openFolderBtn { border: none; background: transparent; text-align: left; "
        "text-decoration: underline; font-size: 14px; color: %1; }")
                 .arg(button);
    style += actionButtonStyle;
    m_window->setStyleSheet(style);

    showNotOpenedFace(false);
    // The folder is the user's own, opened as every local folder is.
    QObject::connect(m_form.openFolderBtn, &QPushButton::clicked, m_window,
                     [this] { open_file_folder_and_select_file(m_download->path()); });
}

void UpgradeProgressCommon::showPercent(int percent)
{
    // The second percent sign has no digit after it, so arg() leaves it in place: 42 becomes
    // "42%".
    m_form.progressLabel->setText(QStringLiteral("%1%").arg(percent));
    m_form.progressBar->setValue(percent);
}

void UpgradeProgressCommon::showFailed()
{
    showNotOpenedFace(false);
    m_form.failedLabel->show();
    // Only the label gives way; the bar keeps the value it had reached.
    m_form.progressLabel->hide();
}

void UpgradeProgressCommon::showDownloading()
{
    // Also leaves the not-opened face, so one call serves a retry after either kind of failure.
    // The percent is not reset here.
    showNotOpenedFace(false);
    m_form.failedLabel->hide();
    m_form.progressLabel->show();
}

void UpgradeProgressCommon::showNotOpened(const QString &path)
{
    m_form.installerPathEdit->setText(path);
    m_form.installerPathEdit->setToolTip(path);
    // The file's name is the end of the path.
    m_form.installerPathEdit->setCursorPosition(path.size());
    showNotOpenedFace(true);
}

void UpgradeProgressCommon::showNotOpenedFace(bool notOpened)
{
    // The two pairs get opposite values, so the faces cannot be mixed.
    m_form.textBrowser->setVisible(!notOpened);
    m_form.progressRow->setVisible(!notOpened);
    m_form.notOpenedLabel->setVisible(notOpened);
    m_form.installerWidget->setVisible(notOpened);
}

void UpgradeProgressCommon::openDownloadPage()
{
    openUpgradeDownloadPage();
}

void UpgradeProgressCommon::dragPress(QMouseEvent *event)
{
    m_drag.press(event);
}

void UpgradeProgressCommon::dragMove(QMouseEvent *event)
{
    m_drag.move(event);
}

void UpgradeProgressCommon::dragRelease(QMouseEvent *event)
{
    m_drag.release(event);
}
