/*
 * Answers from two sources: values held in the single AppInfo object or written here as literals,
 * and brand entries looked up in jsInfo on each call. The setters change the object in memory
 * only, so their values last until the process ends.
 */
#include "core/AppInfo.h"

#include "core/InitSkin.h"

namespace {
QString infoText(const char *key)
{
    return jsInfo.value(QLatin1String(key)).toString();
}

bool infoFlag(const char *key)
{
    return jsInfo.value(QLatin1String(key)).toBool();
}
} // namespace

// The log-in period starts at 86400 seconds, which is 24 hours. The Python version stays empty
// until setPyVersion() is called.
AppInfo::AppInfo()
    : m_appVersion(QStringLiteral("3.2.1"))
    , m_userTokenLoginRetrySecond(86400)
{
}

AppInfo *AppInfo::Instance()
{
    static AppInfo *instance = nullptr;
    if (!instance)
        instance = new AppInfo;
    return instance;
}

QString AppInfo::appVersion() const { return m_appVersion; }
// Affects appVersion() alone; appVersionForWeb() and appUpgradeDate() return literals that have to
// be edited separately.
void AppInfo::setAppVersion(const QString &version) { m_appVersion = version; }

// The numeric version code the web pages and the update checker compare.
QString AppInfo::appVersionForWeb() const { return QStringLiteral("1000"); }
QString AppInfo::appUpgradeDate() const { return QStringLiteral("2025/07/01"); }

int AppInfo::userTokenLoginRetrySecond() const { return m_userTokenLoginRetrySecond; }
void AppInfo::setUserTokenLoginRetrySecond(int seconds) { m_userTokenLoginRetrySecond = seconds; }

QString AppInfo::pyVersion() const { return m_pyVersion; }
void AppInfo::setPyVersion(const QString &version) { m_pyVersion = version; }

QString AppInfo::appName() const { return infoText("appName"); }
QString AppInfo::appFileName() const { return infoText("appFileName"); }
QString AppInfo::gaMeasurementId() const { return infoText("gaMeasurementId"); }
QString AppInfo::gaApiSecret() const { return infoText("gaApiSecret"); }
// The Mac entries have their own keys, with no fallback to the plain ones.
QString AppInfo::gaMeasurementIdMac() const { return infoText("gaMeasurementIdMac"); }
QString AppInfo::gaApiSecretMac() const { return infoText("gaApiSecretMac"); }
bool AppInfo::hideUser() const { return infoFlag("hideUser"); }
bool AppInfo::useMP4() const { return infoFlag("useMP4"); }
