// The screens tool, on a virtual display as tools/screens runs it
// (SONGVANE_TEST_NEEDS_DISPLAY): one non-empty picture per screen of its
// table (the lyrics workspace's screens import, match and play the sample
// songs).
#include "tests/support/TestEnvironment.h"
#include "tools/screengrab/ScreenTable.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

class TestScreens : public QObject
{
    Q_OBJECT

private slots:
    void writesAPicturePerScreen()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString pictures = folder.filePath(QStringLiteral("pictures"));
        QProcess tool;
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("songvane-screens")),
                   {pictures});
        // Within the test's own limit, which the build sets (three times
        // longer in a sanitizer's build) and hands Qt Test as its function
        // time-out; half a minute is left to read the pictures.
        const int limitMs = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT");
        QVERIFY2(tool.waitForFinished(limitMs > 60000 ? limitMs - 30000 : 600000), "the tool did not end in time");
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);

        QVERIFY(!screenTable().isEmpty());
        for (const Screen &screen : screenTable()) {
            const QString path = QDir(pictures).filePath(QLatin1String(screen.name) + QStringLiteral(".png"));
            const QImage image(path);
            QVERIFY2(!image.isNull(), qPrintable(path));
            QVERIFY2(image.width() > 10 && image.height() > 10, qPrintable(path));
        }
    }
};

SONGVANE_TEST_MAIN(TestScreens)
#include "tst_screens.moc"
