#pragma once

#include <QJsonObject>
#include <QString>

// The addresses the brand varies, read from the brand URL table urlInfo at the
// time of each call. Backend addresses are the backend base plus the table's
// path; with the table's "useOemSitePage" the partner's API and script servers
// replace the built-in ones. A missing member reads as "", false, 0 or {}; a
// backend builder without its member gives the bare base. GUI thread.
class AppUrl
{
public:
    // Created on the first call, never freed.
    static AppUrl *Instance();

    bool showProductTab() const;
    QString productPageUrl() const;
    QJsonObject homePageAd() const;
    QString pageServer() const;
    bool useOemSitePage() const;
    bool useSysBrowseOemSitePage() const;
    QString oemJsServer() const;
    QString oemApiServer() const;
    QString downloadPage() const;
    QString downloadFileUrl() const;
    QString upgradeJson() const;
    int argSite() const;
    int argProduct() const;
    int argPlatform() const;
    QString argProductName() const;
    QString argPlatformName() const;
    QString shareFacebook() const;
    QString shareTwitter() const;
    QString shareYoutube() const;
    QString supportEmail() const;

    // These also write their value to the debug log.
    QString about() const;
    QString productPage() const;
    QString jsServerDirectory() const;
    QString sitesDefaultUrl() const;

    // Backend base + path.
    QString getAdvertisement() const;
    QString getOnlineSearch() const;
    QString downloadRecord() const;
    QString addFeedback() const;
    QString homeSitesData() const;
    QString registerUser() const;
    QString resetPassword() const;
    QString changeEmail() const;
    QString checkEmail() const;
    QString login() const;
    QString getUserInfo() const;
    QString forgetPasswordEmail() const;
    QString setPassword() const;

    // The script server of the application's web pages.
    QString jsServer() const;
    // The "downloaded" member of the "target" object.
    QJsonObject getAdvertisementObj() const;

    // Partner pages in the stored interface language ("<name>_<code>"),
    // falling back to the language-neutral member.
    QString oemHelpCenterPage() const;
    QString oemProductPage() const;
    QString oemProductsRecommendPage() const;

    // Replaces the table with the one the API server publishes for this
    // application. Blocks in a local event loop for at most the time limit
    // (3000 ms), aborting the request then. True when a reply arrived without a
    // network error.
    bool getConfig();
    // Takes the server's reply: an empty "data" leaves the table, otherwise
    // the table becomes the deciphered object (empty when it is none).
    void parseConfig(QString reply);

    // Test seam for the time limit of getConfig().
    void setConfigTimeoutMs(int ms) { m_configTimeoutMs = ms; }

private:
    AppUrl() = default;

    QString backend(const char *member, const char *logTag = nullptr) const;
    QString logged(const char *member, const char *logTag) const;
    QString partnerPage(const char *member) const;

    int m_configTimeoutMs = 3000;
};
