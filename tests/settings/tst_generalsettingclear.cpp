// The General page clearing the web cache through the real web engine
// (SONGVANE_TEST_NEEDS_DISPLAY): a left click on the cache line clears the
// default profile's caches the light way, sends the event and shows the
// size found just before clearing in a toast over the tip strip.
#include "browser/WebBridge.h"
#include "browser/WebCache.h"
#include "core/InitSkin.h"
#include "data/Database.h"
#include "settings/GeneralSetting.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/AutoCloseMessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

namespace {

bool makeFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

} // namespace

class TestGeneralSettingClear : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        Database::Instance();
        WebBridge::initWebBridge(nullptr);
    }

    void leftClickClears()
    {
        const QString storage = WebCache::storagePath();
        QVERIFY(makeFile(WebCache::cachePath() + QStringLiteral("/Cache/data_1"), 1572864));
        QVERIFY(makeFile(storage + QStringLiteral("/Service Worker/CacheStorage/abc/data"), 1));
        // Kept by the light clearing, removed by the full one.
        QVERIFY(makeFile(storage + QStringLiteral("/Visited Links"), 1));

        GeneralSetting page;
        page.resize(488, 456);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *line = page.findChild<QLabel *>(QStringLiteral("claear_label"));
        auto *strip = page.findChild<QWidget *>(QStringLiteral("tip_wd"));
        QVERIFY(line->text().contains(QStringLiteral("1.50 MB")));

        // A right click does nothing.
        const int events = analyticsEvents().count(QStringLiteral("set_clear_cache"));
        QTest::mousePress(line, Qt::RightButton);
        QCOMPARE(analyticsEvents().count(QStringLiteral("set_clear_cache")), events);
        QVERIFY(QFileInfo::exists(storage + QStringLiteral("/Service Worker/CacheStorage/abc")));

        QString text;
        QWidget *parent = nullptr;
        int closeAfter = 0;
        QPoint at;
        QRect stripArea;
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&]() {
            auto *toast = qobject_cast<AutoCloseMessageBox *>(QApplication::activeModalWidget());
            if (!toast || !toast->isVisible() || !text.isEmpty())
                return;
            text = toast->findChild<QLabel *>(QStringLiteral("msgText"))->text();
            parent = toast->parentWidget();
            if (auto *timer = toast->findChild<QTimer *>(QStringLiteral("closeTimer")))
                closeAfter = timer->interval();
            at = toast->pos();
            stripArea = QRect(strip->mapToGlobal(QPoint(0, 0)), strip->size());
            at.setY(at.y() + toast->height() / 2);
        });
        look.start(5);
        QTest::mousePress(line, Qt::LeftButton);
        look.stop();

        QCOMPARE(text, QStringLiteral("1.50 MB of cache cleaned."));
        QCOMPARE(parent, strip);
        QCOMPARE(closeAfter, GeneralSetting::kClearedToastMs);
        QCOMPARE(at.x(), stripArea.left());
        QVERIFY(qAbs(at.y() - stripArea.center().y()) <= 1);
        QCOMPARE(analyticsEvents().count(QStringLiteral("set_clear_cache")), events + 1);
        QVERIFY(!QFileInfo::exists(storage + QStringLiteral("/Service Worker/CacheStorage/abc")));
        QVERIFY(QFileInfo::exists(storage + QStringLiteral("/Visited Links")));
        // The modal toast ran out by itself and went.
        QVERIFY(!QApplication::activeModalWidget());
    }
};

SONGVANE_TEST_MAIN(TestGeneralSettingClear)
#include "tst_generalsettingclear.moc"
