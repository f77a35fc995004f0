/*
 * Fills the About box from AppInfo and turns its clicks into page visits or a request for the
 * caller. The constructor lays the form out in the frame of BaseDialog, writes date, version and
 * logo once, and leaves the name and link texts to setNameAndLinkTexts(), which changeEvent()
 * calls again when the interface language changes. The update button only sets m_bCheckUpdate and
 * closes the box.
 */
#include "widgets/AboutDialog.h"
#include "ui_AboutDialog.h"

#include "core/AppColor.h"
#include "core/AppInfo.h"
#include "core/AppUrl.h"
#include "core/FileHelpers.h"
#include "core/InitSkin.h"
#include "lyrics/LRCUrlConfig.h"
#include "mainwindow/Pages.h"

#include <QDebug>
#include <QEvent>

namespace {
// Colours the update button and the website link; the link text used when hideUser() is true takes
// its colour from AppColor instead.
const char *const kAccent = "rgba(28, 141, 252, 1)";
} // namespace

AboutDialog::AboutDialog(QWidget *parent)
    : BaseDialog(parent, true)
    , ui(new Ui::AboutDialog)
{
    m_bCheckUpdate = false;
    m_bHandleDialogKeys = true;
    showCaption(false);
    enableCaptionCanMove(true);
    setCaptionHeight(365);
    ui->setupUi(baseMainFrame);
    useFrameSize();
    setBorderRadius(16);
    ui->closeBtn->move(20, 20);

    // 80 pixels less height, 40 pixels lower.
    setGeometry(geometry().adjusted(0, 40, 0, -40));

    ui->labelDate->setText(AppInfo::Instance()->appUpgradeDate());
    ui->labelVersion->setText(AppInfo::Instance()->appVersion());
    ui->label->setPixmap(QPixmap(QStringLiteral(":/image/logo/%1/logo_2x.png").arg(brandKey())));
    ui->checkUpdateBtn->setStyleSheet(
        QStringLiteral("border: 0;font-size: 14px;color: %1; ").arg(QLatin1String(kAccent)));
    setNameAndLinkTexts();

    connect(ui->closeBtn, &QPushButton::clicked, this, &AboutDialog::onCloseClicked);
    connect(ui->learnMoreLabel, &StdLabel::sClicked, this, &AboutDialog::onLearnMoreClicked);
    connect(ui->checkUpdateBtn, &QPushButton::clicked, this, &AboutDialog::onCheckUpdateBtnClicked);
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

void AboutDialog::setNameAndLinkTexts()
{
    ui->label_2->setText(AppInfo::Instance()->appName());
    if (AppInfo::Instance()->hideUser()) {
        // Both values go in through one arg() call, so a percent sequence inside the application
        // name is not taken for a placeholder.
        ui->learnMoreLabel->setText(
            tr("<html><head/><body><p><span style=\"font-size:11pt;\">%1 is available on Windows, macOS. "
               "</span><span style=\"font-size:11pt; color: %2; \">Learn More &gt;</span></p></body></html>")
                .arg(AppInfo::Instance()->appName(), AppColor::Instance()->appButton()));
    } else {
        ui->learnMoreLabel->setText(
            tr("<html><head/><body><p><span style=\"font-size:11pt;font-family: 'Poppins', 'Microsoft "
               "YaHei';\">Songvane official website: </span><span style=\"font-size:11pt;                  "
               "               color:%1;font-family: 'Poppins', 'Microsoft YaHei';\">Learn More "
               "&gt;</span></p></body></html>")
                .arg(QLatin1String(kAccent)));
    }
}

void AboutDialog::onCloseClicked()
{
    close();
}

void AboutDialog::onLearnMoreClicked()
{
    AppUrl *urls = AppUrl::Instance();
    if (urls->useOemSitePage()) {
        const QString page = urls->oemProductPage();
        if (urls->useSysBrowseOemSitePage())
            open_url(page);
        else
            Pages::Instance()->browseUrl(page, false);
        return;
    }
    open_url(LRCUrlConfig::Instance()->productPage());
    close();
}

void AboutDialog::onFacebookClicked()
{
    qDebug() << "Facebook";
    open_url(AppUrl::Instance()->shareFacebook());
}

void AboutDialog::onTwitterClicked()
{
    qDebug() << "Twitter";
    open_url(AppUrl::Instance()->shareTwitter());
}

void AboutDialog::onYoutubeClicked()
{
    qDebug() << "Youtube";
    open_url(AppUrl::Instance()->shareYoutube());
}

void AboutDialog::onCheckUpdateBtnClicked()
{
    // Set before close(), so code that runs during the closing already finds the request.
    m_bCheckUpdate = true;
    close();
}

void AboutDialog::resizeEvent(QResizeEvent *event)
{
    BaseDialog::resizeEvent(event);
    // Same spot as in the constructor, set after the base class has handled the resize so that
    // this position is the one that stays.
    ui->closeBtn->move(20, 20);
}

void AboutDialog::changeEvent(QEvent *event)
{
    // Only these texts are set again, not the whole form, so another translated label added to the
    // form needs its own line here. The version and date values are not translated and stay as the
    // constructor wrote them.
    if (event->type() == QEvent::LanguageChange) {
        ui->label_3->setText(tr("Version:"));
        ui->label_4->setText(tr("Updated: "));
        ui->checkUpdateBtn->setText(tr("Check for Updates >"));
        setNameAndLinkTexts();
    }
    BaseDialog::changeEvent(event);
}
