/*
 * Checks when GlobalApplication finds a debug folder and which key presses it then takes to switch
 * the language. Tests click keys on a KeySpy widget: a key the application takes leaves the spy
 * empty and shows up as a changed language in LinkTranslatorManage and, through the hook, in
 * WebBridge. Both are process-wide singletons, so tests put them in a known state before pressing
 * anything. The mode is fixed for a process, so the same executable also runs as a child process
 * to cover the other mode.
 */
#include "browser/WebBridge.h"
#include "core/GlobalApplication.h"
#include "core/LinkTranslatorManage.h"
#include "app/Startup.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>

namespace {
// Set in the environment of the copy of this test that runs without a
// "debug" folder.
const char *const kWithoutDebugFolder = "SONGVANE_TEST_WITHOUT_DEBUG_FOLDER";

// Records the keys it is given, leaving out the presses of the modifier
// keys themselves that QTest sends before a key with modifiers.
class KeySpy : public QWidget
{
public:
    // Key codes in order of arrival, without their modifiers: Ctrl+A is recorded as plain
    // Qt::Key_A.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
            return;
        default:
            keys << event->key();
        }
    }
};
} // namespace

class TestGlobalApplication : public QObject
{
    Q_OBJECT

private slots:
    // The web pages follow the keys through the hook start-up installs.
    void initTestCase()
    {
        // The bridge is set up before the hook is connected, and before any test calls
        // WebBridge::Instance().
        WebBridge::initWebBridge(nullptr);
        connectCoreToWebBridge();
    }
    // QTest runs this before each test and each data row, so the translator starts at "en". It
    // sets no language on WebBridge; tests that need a known page language set it themselves.
    void init() { LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("en")); }

    void hasDebugFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("debug");

        QTest::newRow("folder") << "folder" << true;
        QTest::newRow("file named debug") << "file" << false;
        QTest::newRow("nothing") << "none" << false;
        // The name is expected to match by case, so "Debug" does not count.
        QTest::newRow("folder named Debug") << "Debug" << false;
        QTest::newRow("link to a folder") << "link" << true;
    }

    void hasDebugFolder()
    {
        QFETCH(QString, kind);
        QFETCH(bool, debug);

        // Each row gets a fresh folder that is removed on return. The "none" row matches no branch
        // below and leaves it empty.
        QTemporaryDir dir;
        const QString debugPath = dir.path() + QStringLiteral("/debug");
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(debugPath));
        } else if (kind == QLatin1String("file")) {
            QFile file(debugPath);
            // Opening for writing is enough to create the file, which stays empty.
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("Debug")) {
            QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/Debug")));
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/elsewhere")));
            QVERIFY(QFile::link(dir.path() + QStringLiteral("/elsewhere"), debugPath));
        }
        QCOMPARE(GlobalApplication::hasDebugFolder(dir.path()), debug);
    }

    // This process was started with a "debug" folder beside it.
    void controlOneSwitchesToEnglish()
    {
        // A precondition: outside debug mode the keys would reach the spy.
        QVERIFY(GlobalApplication::isDebugMode());
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("de"));
        KeySpy spy;
        // Both sides start at "de", so finding "en" afterwards proves that the key changed them.
        WebBridge::Instance()->changeLanguage(QStringLiteral("de"));
        QTest::keyClick(&spy, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(LinkTranslatorManage::Instance()->currentLanguage(), QStringLiteral("en"));
        QCOMPARE(WebBridge::Instance()->lan(), QStringLiteral("en"));
        QVERIFY(spy.keys.isEmpty());

        // Leaves "en" again, so that a wrong switch by plain 1 or Ctrl+A would be noticed.
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("de"));
        QTest::keyClick(&spy, Qt::Key_1);
        QTest::keyClick(&spy, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(spy.keys, (QList<int>{Qt::Key_1, Qt::Key_A}));
        QCOMPARE(LinkTranslatorManage::Instance()->currentLanguage(), QStringLiteral("de"));
    }

    // Without the hook (the base layer alone) the keys switch the
    // translator and the pages keep their language.
    void withoutWebPagesTheTranslatorAloneSwitches()
    {
        // An empty follower takes the hook away.
        GlobalApplication::setWebPagesLanguageFollower({});
        WebBridge::Instance()->changeLanguage(QStringLiteral("de"));
        KeySpy spy;
        QTest::keyClick(&spy, Qt::Key_F10);
        // init() left the translator at "en", and one step forward from there is "it".
        QCOMPARE(LinkTranslatorManage::Instance()->currentLanguage(), QStringLiteral("it"));
        QCOMPARE(WebBridge::Instance()->lan(), QStringLiteral("de"));
        QVERIFY(spy.keys.isEmpty());
        // Puts the hook back, because functionKeysWalkTheRing() expects the pages to follow.
        connectCoreToWebBridge();
    }

    void functionKeysWalkTheRing_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("end");

        QTest::newRow("F10 once") << "en" << int(Qt::Key_F10) << 0 << 1 << "it";
        // Ten steps end where they began, so this row holds only while the number of languages in
        // the ring divides ten.
        QTest::newRow("F10 ten times") << "fr" << int(Qt::Key_F10) << 0 << 10 << "fr";
        QTest::newRow("F10 wraps") << "ja" << int(Qt::Key_F10) << 0 << 1 << "en";
        QTest::newRow("F9 wraps") << "en" << int(Qt::Key_F9) << 0 << 1 << "ja";
        // Two steps back from "de" pass "it" and end at "en".
        QTest::newRow("F9 back") << "de" << int(Qt::Key_F9) << 0 << 2 << "en";
        QTest::newRow("F10 with Shift") << "en" << int(Qt::Key_F10) << int(Qt::ShiftModifier) << 1 << "it";
    }

    void functionKeysWalkTheRing()
    {
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, presses);
        QFETCH(QString, end);

        // The page language needs no start value: each switch by key hands the new language to the
        // pages.
        LinkTranslatorManage::Instance()->changeLanguage(start);
        KeySpy spy;
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(&spy, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(LinkTranslatorManage::Instance()->currentLanguage(), end);
        QCOMPARE(WebBridge::Instance()->lan(), end);
        QVERIFY(spy.keys.isEmpty());
    }

    // Without the folder the keys are ordinary keys. Runs in a copy of this
    // test started without one.
    void withoutDebugFolderKeysPassThrough()
    {
        // The parent process takes this branch and judges the child by how it exits; the child,
        // not in debug mode, skips it and does the key checks below.
        if (GlobalApplication::isDebugMode()) {
            QProcess copy;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // Makes main() in the child leave out the "debug" folder, which also keeps the child
            // from starting another copy.
            environment.insert(QLatin1String(kWithoutDebugFolder), QStringLiteral("1"));
            copy.setProcessEnvironment(environment);
            copy.setProcessChannelMode(QProcess::ForwardedChannels);
            // The function name as argument limits the child to this one test.
            copy.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("withoutDebugFolderKeysPassThrough")});
            // False if the child failed to start or is still running after 60 seconds.
            QVERIFY(copy.waitForFinished(60000));
            // Checked before the exit code, which means nothing after a crash.
            QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
            QCOMPARE(copy.exitCode(), 0);
            return;
        }
        KeySpy spy;
        QTest::keyClick(&spy, Qt::Key_1, Qt::ControlModifier);
        QTest::keyClick(&spy, Qt::Key_F10);
        QTest::keyClick(&spy, Qt::Key_F9);
        QCOMPARE(spy.keys, (QList<int>{Qt::Key_1, Qt::Key_F10, Qt::Key_F9}));
        QCOMPARE(LinkTranslatorManage::Instance()->currentLanguage(), QStringLiteral("en"));
    }
};

// The application object decides on debug mode when it is made, so this test
// makes its own, with a "debug" folder in a temporary folder standing for
// the executable's.
int main(int argc, char *argv[])
{
    TestEnvironment environment;
    // Declared before the application, so the folder outlives it.
    QTemporaryDir applicationFolder;
    if (!qEnvironmentVariableIsSet(kWithoutDebugFolder))
        QDir(applicationFolder.path()).mkdir(QStringLiteral("debug"));
    // Has to come before the constructor below, which looks for the folder.
    GlobalApplication::setDebugFolderParent(applicationFolder.path());
    GlobalApplication app(argc, argv);
    // The mode is already decided here, so clearing the parent does not change it.
    GlobalApplication::setDebugFolderParent(QString());
    testEnvironmentApplicationReady();
    TestGlobalApplication test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_globalapplication.moc"
