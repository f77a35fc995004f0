/*
 * Downloads a required update in a modal dialog that the user cannot dismiss: keys and close
 * requests are ignored, and the way out is to quit the application. The download's signals drive
 * the form. The action button is hidden while a download runs, comes back as "Retry" after a
 * failure, and as "Install" some time after the disk image was opened. m_bDone tells these two
 * meanings apart, so it changes together with the button's text.
 */
#include "settings/UpgradeProgressForce10Dlg.h"
#include "ui_UpgradeProgressForce10Dlg.h"

#include "core/AppColor.h"
#include "core/AppInfo.h"
#include "core/Config.h"
#include "settings/InstallerDownload.h"
#include "widgets/DialogPlacement.h"
#include "widgets/OwnedSingleShot.h"
#include "widgets/StdMessageBox.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>

const char *const UpgradeProgressForce10Dlg::kInstallTimerName = "installTimer";

UpgradeProgressForce10Dlg::UpgradeProgressForce10Dlg(QWidget *parent)
    : QDialog(parent)
    , UpgradeProgressCommon(this)
    , ui(new Ui::UpgradeProgressForce10Dlg)
{
    ui->setupUi(this);
    setModal(true);
    setWindowFlags(windowFlags() | Qt::Popup | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    ui->failedLabel->hide();
    ui->progressLabel->show();
    m_bDone = false;
    // Nothing can be asked of the button until the download fails or the disk image has been
    // opened.
    ui->retryBtnLabel->hide();

    // cancelBtnLabel stays null, as this form has no such button; the shared code never touches
    // that pointer.
    Form form;
    form.widget = ui->widget;
    form.label = ui->label;
    form.textBrowser = ui->textBrowser;
    form.clickHereDownloadBtn = ui->clickHereDownloadBtn;
    form.progressBar = ui->progressBar;
    form.progressLabel = ui->progressLabel;
    form.failedLabel = ui->failedLabel;
    form.retryBtnLabel = ui->retryBtnLabel;
    form.closeBtn = ui->closeBtn;
    form.notOpenedLabel = ui->notOpenedLabel;
    form.progressRow = ui->widget_2;
    form.installerWidget = ui->installerWidget;
    form.installerPathEdit = ui->installerPathEdit;
    form.openFolderBtn = ui->openFolderBtn;
    const AppColor *colors = AppColor::Instance();
    // The gradient runs from left to right, from %1 to %2, with %3 as the text colour.
    setUpForm(form, QStringLiteral("StdLabel#retryBtnLabel { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                   "stop:0 %1, stop:1 %2); color: %3; border-radius: 24px; font-size: 20px; }")
                        .arg(colors->appGradientButtonBegin(), colors->appGradientButtonEnd(),
                             colors->appButtonText()));
    // In the place of the offer it follows (hidden under it), over the main
    // window; without a compositing manager the margin taken off at the
    // first show would otherwise leave this pop-up at the screen's corner.
    keepOverParent(this, parent);

    connect(ui->retryBtnLabel, &StdLabel::sClicked, this, &UpgradeProgressForce10Dlg::onRetryBtnClicked);
    connect(ui->closeBtn, &QPushButton::clicked, this, &UpgradeProgressForce10Dlg::onCloseClicked);
    connect(ui->clickHereDownloadBtn, &QPushButton::clicked, this,
            &UpgradeProgressForce10Dlg::onClickHereDownloadClicked);
    // The slot takes only the percent; Qt drops the signal's further argument, the block size.
    connect(m_download, &InstallerDownload::sProgress, this, &UpgradeProgressForce10Dlg::onInstallerProgress);
    connect(m_download, &InstallerDownload::sFailed, this, &UpgradeProgressForce10Dlg::onInstallerFailed);
    connect(m_download, &InstallerDownload::sFinished, this, &UpgradeProgressForce10Dlg::onInstallerFinished);
    connect(m_download, &InstallerDownload::sNotOpened, this, &UpgradeProgressForce10Dlg::onInstallerNotOpened);

    // Last, because reports of the download need both the form and the connections above.
    downloadInstall();
}

UpgradeProgressForce10Dlg::~UpgradeProgressForce10Dlg()
{
    // Cancelled before the form is deleted, since the download, a child of the dialog, lives on
    // until the Qt base class is destroyed.
    m_download->cancel();
    delete ui;
}

void UpgradeProgressForce10Dlg::downloadInstall()
{
    // Begins from nothing. After an interrupted download, onRetryBtnClicked() prefers to resume
    // and comes here only if that is impossible.
    m_download->startOver();
    showPercent(m_download->percent());
}

void UpgradeProgressForce10Dlg::onInstallerProgress(int percent)
{
    showPercent(percent);
}

void UpgradeProgressForce10Dlg::onInstallerFailed()
{
    // Makes the next click a retry, also when "Install" was on the button before and opening the
    // disk image again has failed.
    m_bDone = false;
    ui->retryBtnLabel->setText(tr("Retry"));
    ui->retryBtnLabel->show();
    showFailed();
}

void UpgradeProgressForce10Dlg::onInstallerFinished()
{
    showPercent(100);
    openInstaller();
}

void UpgradeProgressForce10Dlg::onInstallerNotOpened()
{
    m_bDone = false;
    ui->retryBtnLabel->setText(tr("Retry"));
    ui->retryBtnLabel->show();
    showNotOpened(m_download->path());
}

void UpgradeProgressForce10Dlg::openInstaller()
{
    if (!m_download->openInstaller())
        return;
    // Unlike the optional window, this one does not quit after opening the disk image. It stays,
    // and after the delay offers to open the same file again.
    startOwnedSingleShot(this, QLatin1String(kInstallTimerName), kInstallDelayMs, [this] {
        // A failure meanwhile (the disk image gone when opened again) wins.
        if (m_download->state() != InstallerDownload::State::Finished)
            return;
        m_bDone = true;
        ui->retryBtnLabel->setText(tr("Install"));
        ui->retryBtnLabel->show();
    });
}

void UpgradeProgressForce10Dlg::onRetryBtnClicked()
{
    // Checked first: the button already says "Install", so it stays visible and the form is
    // unchanged.
    if (m_bDone) {
        openInstaller();
        return;
    }
    showDownloading();
    // Hidden before any of the attempts below, so that a failure they report can bring the button
    // back.
    ui->retryBtnLabel->hide();
    if (m_download->state() == InstallerDownload::State::NotOpened) {
        // The file is there, whole: only the opening is tried again.
        openInstaller();
        return;
    }
    if (m_download->canResume()) {
        // Keeps what has arrived. The percent label reappears with its last value, for example 60%
        // after a failure there, until the next progress report.
        m_download->resume();
        return;
    }
    // The download had finished, but its file did not check out or could
    // not be opened: going on with it would fetch nothing.
    downloadInstall();
}

void UpgradeProgressForce10Dlg::onClickHereDownloadClicked()
{
    openDownloadPage();
}

void UpgradeProgressForce10Dlg::onCloseClicked()
{
    const QString question = tr("Exit will close %1 and stop update. \nAre you sure you want to exit?")
                                 .arg(AppInfo::Instance()->appName());
    // A true answer means "NO", and everything stays as it was, including a running download.
    if (StdMessageBox::show(question, tr("NO"), tr("YES"), this))
        return;
    // This is what ends the dialog: the close() after it runs into closeEvent(), which ignores the
    // request.
    Config::Instance()->killApp();
    close();
}

void UpgradeProgressForce10Dlg::mousePressEvent(QMouseEvent *event)
{
    dragPress(event);
    QDialog::mousePressEvent(event);
}

void UpgradeProgressForce10Dlg::mouseReleaseEvent(QMouseEvent *event)
{
    dragRelease(event);
    QDialog::mouseReleaseEvent(event);
}

void UpgradeProgressForce10Dlg::mouseMoveEvent(QMouseEvent *event)
{
    dragMove(event);
    QDialog::mouseMoveEvent(event);
}

// The event is not handed to QDialog, which would reject the dialog on Escape and could press a
// default button on Enter.
void UpgradeProgressForce10Dlg::keyPressEvent(QKeyEvent *event)
{
    // No key does anything here; Escape in particular does not close.
    event->ignore();
}

// The base class is left out on purpose, since QDialog's own handler would call reject() and so
// end the modal run.
void UpgradeProgressForce10Dlg::closeEvent(QCloseEvent *event)
{
    // Left only by quitting the application.
    event->ignore();
}
