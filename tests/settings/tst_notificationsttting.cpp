// The settings dialog's Notification page against the real configuration
// store: what the tray switch stores and sends, with every write counted as
// it reaches the SQLite file.
#include "core/Config.h"
#include "core/InitSkin.h"
#include "data/Database.h"
#include "settings/NotificationSttting.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/ConfigWrites.h"
#include "tests/support/TestEnvironment.h"

#include <QCheckBox>
#include <QLabel>

namespace {
const QString kTrayKey = QStringLiteral("settings_use_system_tray_when_close");
const QString kNotifyKey = QStringLiteral("settings_show_notification_when_downloaded");
const QString kTrayEvent = QStringLiteral("set_notification_minimize_app");
} // namespace

class TestNotificationSttting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        Database::Instance();
        QVERIFY(ConfigWrites::install());
    }

    // A new configuration: the tray switch starts off and loading writes
    // nothing; only the tray switch and the heading show.
    void newConfiguration()
    {
        QVERIFY(!Database::Instance()->hasConfig(kTrayKey));
        NotificationSttting page;
        page.show();
        auto *tray = page.findChild<QCheckBox *>(QStringLiteral("systemTrayWhenCloseBtn"));
        QVERIFY(tray->isVisible());
        QVERIFY(!tray->isChecked());
        QVERIFY(page.findChild<QLabel *>(QStringLiteral("titleLab"))->isVisible());
        QVERIFY(page.findChild<QCheckBox *>(QStringLiteral("showNotificationWhenDownloadedBtn"))->isHidden());
        QVERIFY(page.findChild<QCheckBox *>(QStringLiteral("showHomeAdultBtn"))->isHidden());
        // The hidden notice switch is loaded as stored: on by default.
        QVERIFY(page.findChild<QCheckBox *>(QStringLiteral("showNotificationWhenDownloadedBtn"))->isChecked());
        QCOMPARE(ConfigWrites::count(kTrayKey), 0);
        QCOMPARE(ConfigWrites::count(kNotifyKey), 0);
        page.save();
        QCOMPARE(ConfigWrites::count(kTrayKey), 0);
    }

    // Checking stores "1" and sends the event; unchecking stores "0" and
    // sends nothing; one write per toggle.
    void traySwitch()
    {
        NotificationSttting page;
        auto *tray = page.findChild<QCheckBox *>(QStringLiteral("systemTrayWhenCloseBtn"));
        const int writes = ConfigWrites::count(kTrayKey);
        const int events = analyticsEvents().count(kTrayEvent);

        tray->click();
        QCOMPARE(Config::Instance()->getConfigValue(kTrayKey), QStringLiteral("1"));
        QVERIFY(Config::Instance()->getSettingUseSystemTrayWhenClose());
        QCOMPARE(ConfigWrites::count(kTrayKey), writes + 1);
        QCOMPARE(analyticsEvents().count(kTrayEvent), events + 1);

        tray->click();
        QCOMPARE(Config::Instance()->getConfigValue(kTrayKey), QStringLiteral("0"));
        QCOMPARE(ConfigWrites::count(kTrayKey), writes + 2);
        QCOMPARE(analyticsEvents().count(kTrayEvent), events + 1);

        // Nothing left pending.
        page.save();
        QCOMPARE(ConfigWrites::count(kTrayKey), writes + 2);
        QCOMPARE(ConfigWrites::count(kNotifyKey), 0);
    }

    // A page built over a stored "1" starts checked.
    void storedOn()
    {
        Config::Instance()->setSettingUseSystemTrayWhenClose(true);
        NotificationSttting page;
        QVERIFY(page.findChild<QCheckBox *>(QStringLiteral("systemTrayWhenCloseBtn"))->isChecked());
    }
};

SONGVANE_TEST_MAIN(TestNotificationSttting)
#include "tst_notificationsttting.moc"
