// The web bridge without a web engine: the one bridge and its channel
// objects, the page registry at shutdown, the language broadcast, page
// messages parsed off the GUI thread, and the page functions that wait for
// the search page.
#include "browser/WebBridge.h"
#include "browser/WebFunctions.h"
#include "core/Config.h"
#include "tests/support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QWebChannel>

class TestWebBridge : public QObject
{
    Q_OBJECT

private:
    QStringList m_scripts;
    QList<QThread *> m_notifyThreads;

private slots:
    void initTestCase()
    {
        QVERIFY(!WebBridge::Instance());
        WebBridge::initWebBridge(nullptr);
        WebBridge *bridge = WebBridge::Instance();
        QVERIFY(bridge);
        connect(bridge, &WebBridge::toRunJs, this, [this](int page, const QString &script) {
            m_scripts << QStringLiteral("%1: %2").arg(page).arg(script);
        });
        connect(bridge, &WebBridge::webJsNotify, this, [this] { m_notifyThreads << QThread::currentThread(); });
    }

    void init()
    {
        m_scripts.clear();
        m_notifyThreads.clear();
        WebFunctions::setSearchPageReady(false);
    }

    void cleanup()
    {
        WebBridge::Instance()->deleteLaters();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void onlyTheFirstInitCreatesTheBridge()
    {
        WebBridge *bridge = WebBridge::Instance();
        WebBridge::initWebBridge(this);
        QCOMPARE(WebBridge::Instance(), bridge);
        QCOMPARE(bridge->parent(), nullptr);

        const QHash<QString, QObject *> objects = bridge->channel()->registeredObjects();
        QCOMPARE(objects.size(), 3);
        QCOMPARE(objects.value(QStringLiteral("bridge")), bridge);
        QCOMPARE(objects.value(QStringLiteral("qtObject")), bridge);
        QCOMPARE(objects.value(QStringLiteral("config")), Config::Instance());
    }

    void languageGoesToEveryRegisteredPage()
    {
        WebBridge *bridge = WebBridge::Instance();
        bridge->registerPage(16, new QObject(this));
        bridge->registerPage(2, new QObject(this));
        bridge->registerPage(1, new QObject(this));
        bridge->registerPage(-1, new QObject(this)); // no page has id -1

        bridge->changeLanguage(QStringLiteral("de"));
        QCOMPARE(bridge->lan(), QStringLiteral("de"));
        QCOMPARE(m_scripts, (QStringList{"1: window.languageChange ('de');",
                                          "2: window.languageChange ('de');",
                                          "16: window.languageChange ('de');"}));

        m_scripts.clear();
        bridge->changeLanguage(QString());
        QCOMPARE(bridge->lan(), QStringLiteral("en"));
        QCOMPARE(m_scripts.size(), 3);
        QCOMPARE(m_scripts.first(), QStringLiteral("1: window.languageChange ('en');"));
    }

    void deleteLatersDeletesEveryPageOnce()
    {
        WebBridge *bridge = WebBridge::Instance();
        QPointer<QObject> kept = new QObject;
        QPointer<QObject> gone = new QObject;
        bridge->registerPage(2, kept);
        bridge->registerPage(0x10000004, gone);
        delete gone; // a page already destroyed elsewhere is skipped

        bridge->deleteLaters();
        QVERIFY(bridge->pageIds().isEmpty());
        QVERIFY(!kept.isNull()); // deferred, not at once
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(kept.isNull());

        // Nothing is left to tell about a language.
        bridge->changeLanguage(QStringLiteral("fr"));
        QVERIFY(m_scripts.isEmpty());
    }

    void pageMessagesArriveInOrderInTheGuiThread()
    {
        WebBridge *bridge = WebBridge::Instance();
        QSignalSpy spy(bridge, &WebBridge::webJsNotify);
        const QStringList messages = {
            QStringLiteral("{\"key\":\"search_page_ready\",\"value\":{}}"),
            QStringLiteral("not json"),
            QStringLiteral("[\"key\",\"value\"]"),
            QStringLiteral("{\"key\":\"only a key\"}"),
            QStringLiteral("{\"value\":\"only a value\"}"),
            QStringLiteral("{\"key\":\"download\",\"value\":[1,2],\"extra\":true}"),
            QStringLiteral("{\"key\":7,\"value\":null}"),
            QStringLiteral("{\"key\":\"last\",\"value\":\"it's done\"}"),
        };
        for (const QString &message : messages)
            bridge->notifyWebView(message);
        QTRY_COMPARE(spy.size(), 4);

        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("search_page_ready"));
        QCOMPARE(spy.at(0).at(1).value<QJsonValue>(), QJsonValue(QJsonObject()));
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("download"));
        QCOMPARE(spy.at(1).at(1).value<QJsonValue>(), QJsonValue(QJsonArray{1, 2}));
        QCOMPARE(spy.at(2).at(0).toString(), QString()); // a key that is no text
        QCOMPARE(spy.at(2).at(1).value<QJsonValue>(), QJsonValue(QJsonValue::Null));
        QCOMPARE(spy.at(3).at(0).toString(), QStringLiteral("last"));
        QCOMPARE(spy.at(3).at(1).value<QJsonValue>(), QJsonValue(QStringLiteral("it's done")));
        for (QThread *thread : qAsConst(m_notifyThreads))
            QCOMPARE(thread, QThread::currentThread());
    }

    void searchPageFunctionsWaitForItsReadiness()
    {
        WebFunctions::setDownloadDefaultQuality(720);
        WebFunctions::setDownloadSubtitlesLanguage(QStringLiteral("de"));
        QVERIFY(m_scripts.isEmpty());
        QVERIFY(!WebFunctions::isSearchPageReady());

        WebFunctions::setSearchPageReady(true);
        QVERIFY(WebFunctions::isSearchPageReady());
        WebFunctions::setDownloadDefaultQuality(8640);
        WebFunctions::setDownloadSubtitlesLanguage(QStringLiteral("zh"));
        QCOMPARE(m_scripts, (QStringList{"2: window.downloadDefaultQuality(\"8640\");",
                                          "2: window.downloadSubtitles(\"zh\");"}));
    }
};

SONGVANE_TEST_MAIN(TestWebBridge)
#include "tst_webbridge.moc"
