#pragma once

#include <QString>

// Product information of the brand: the code's own constants (version,
// release date, token log-in period) and the members of the brand info table
// jsInfo. A member that is missing or of another type reads as "" or false.
class AppInfo
{
public:
    // Created on the first call (GUI thread, before any worker), never freed.
    static AppInfo *Instance();

    QString appVersion() const;
    void setAppVersion(const QString &version);
    QString appVersionForWeb() const;
    QString appUpgradeDate() const;

    int userTokenLoginRetrySecond() const;
    void setUserTokenLoginRetrySecond(int seconds);

    QString pyVersion() const;
    void setPyVersion(const QString &version);

    QString appName() const;
    QString appFileName() const;
    QString gaMeasurementId() const;
    QString gaApiSecret() const;
    QString gaMeasurementIdMac() const;
    QString gaApiSecretMac() const;
    bool hideUser() const;
    bool useMP4() const;

private:
    AppInfo();

    QString m_appVersion;
    QString m_pyVersion;
    int m_userTokenLoginRetrySecond;
};
