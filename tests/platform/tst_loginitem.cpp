/*
 * Checks the autostart entry Songvane.desktop, which is written to and removed from
 * .config/autostart in the home folder as a real file. Tests reach it in two ways:
 * auto_os_start_up() switches the entry on or off, and addToLoginItems() writes one for a given
 * program path. The result is read back from the file as raw lines, so expected values include the
 * escapes as stored. The entry file is shared by all tests and removed after each. The login item
 * path and the interface language last for the whole process, so a test that changes one sets it
 * again before it ends.
 */
#include "core/LinkTranslatorManage.h"
#include "core/SystemHelpers.h"
#include "platform/LoginItem.h"
#include "tests/core/TestFiles.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSettings>

class TestLoginItem : public QObject
{
    Q_OBJECT

private:
    static QString autostartFolder() { return QDir::homePath() + QStringLiteral("/.config/autostart"); }
    static QString entryPath() { return autostartFolder() + QStringLiteral("/Songvane.desktop"); }

    // A missing or unreadable file gives an empty list, so check that the entry exists before
    // calling first() on the result.
    static QStringList entryLines()
    {
        QFile file(entryPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The "=" is part of the match, so a longer key with the same beginning is not taken. The
    // first match wins, its value is returned with escapes untouched, and an absent key compares
    // equal to an empty value.
    static QString entryValue(const QString &key)
    {
        for (const QString &line : entryLines()) {
            if (line.startsWith(key + QLatin1Char('=')))
                return line.mid(key.size() + 1);
        }
        return QString();
    }

private slots:
    void cleanup() { QFile::remove(entryPath()); }

    void switchOnAndOff()
    {
        QVERIFY(!QFile::exists(entryPath()));
        auto_os_start_up(true);
        QVERIFY(QFile::exists(entryPath()));
        QCOMPARE(entryLines().first(), QStringLiteral("[Desktop Entry]"));
        QCOMPARE(entryValue(QStringLiteral("Type")), QStringLiteral("Application"));
        QCOMPARE(entryValue(QStringLiteral("Name")), QStringLiteral("Songvane"));
        QCOMPARE(entryValue(QStringLiteral("Exec")),
                 QStringLiteral("\"%1\" -m").arg(QCoreApplication::applicationFilePath()));

        auto_os_start_up(true);   // again: still one entry
        // Listing the whole folder also catches a second entry or a temporary file left behind.
        QCOMPARE(QDir(autostartFolder()).entryList(QDir::Files), QStringList{QStringLiteral("Songvane.desktop")});

        auto_os_start_up(false);
        QVERIFY(!QFile::exists(entryPath()));
    }

    void switchingOffWhenAbsentTouchesNothing()
    {
        QDir().mkpath(autostartFolder());
        const QString other = autostartFolder() + QStringLiteral("/other.desktop");
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Other\nExec=other\n");
        file.close();

        auto_os_start_up(false);
        QVERIFY(!QFile::exists(entryPath()));
        QVERIFY(QFile::exists(other));
        // cleanup() removes Songvane's own entry alone, and other tests compare the folder's full
        // listing.
        QFile::remove(other);
    }

    // An entry that cannot be written whole (a full disk; here a cap on the
    // file size) leaves the entry that was there untouched.
    void entryThatCannotBeWrittenKeepsTheOldOne()
    {
        addToLoginItems("/opt/old/Songvane");
        const QByteArray before = readWholeFile(entryPath());
        // The old entry must exceed the cap. The new path has the same length as the old one, so
        // its entry cannot fit in 64 bytes either.
        QVERIFY(before.size() > 64);
        {
            FileSizeCap cap(64);
            QVERIFY(cap.isActive());
            addToLoginItems("/opt/new/Songvane");
        }
        QCOMPARE(readWholeFile(entryPath()), before);
        QCOMPARE(QDir(autostartFolder()).entryList(QDir::Files), QStringList{QStringLiteral("Songvane.desktop")});
    }

    // The Exec line follows the desktop-entry quoting rules, so a program in
    // an unusual folder still starts, with "-m".
    void execLineQuoting_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("blank") << "/opt/My Apps/Songvane" << "\"/opt/My Apps/Songvane\" -m";
        // Two escapes apply in turn. Quoting makes a"b$c into a\"b\$c, then the file's string rule
        // doubles each backslash, giving a\\"b\\$c. In the next row, one backslash becomes four in
        // the same way.
        QTest::newRow("quote and dollar") << "/opt/a\"b$c/Songvane" << "\"/opt/a\\\\\"b\\\\$c/Songvane\" -m";
        QTest::newRow("backslash and back tick") << "/opt/a\\b`c/Songvane" << "\"/opt/a\\\\\\\\b\\\\`c/Songvane\" -m";
        // A single percent sign would start a field code in an Exec line, so a literal one is
        // doubled.
        QTest::newRow("percent") << "/opt/100%/Songvane" << "\"/opt/100%%/Songvane\" -m";
        QTest::newRow("unicode") << "/opt/Müsik/Songvane" << "\"/opt/Müsik/Songvane\" -m";
    }
    void execLineQuoting()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        addToLoginItems(program.toUtf8().constData());
        QCOMPARE(entryValue(QStringLiteral("Exec")), exec);
    }

    void commentFollowsTheInterfaceLanguage()
    {
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("de"));
        auto_os_start_up(true);
        QCOMPARE(entryValue(QStringLiteral("Comment")),
                 QStringLiteral("Startet Songvane bei der Anmeldung im Infobereich"));
        // The entry already exists, so this also shows that switching on again rewrites it.
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("en"));
        auto_os_start_up(true);
        QCOMPARE(entryValue(QStringLiteral("Comment")),
                 QStringLiteral("Starts Songvane in the system tray when you log in"));
    }

    // A control character in the program's path: no entry at all (a line
    // break would have started lines of its own, a second Exec among them),
    // and switching on reports the refusal.
    void controlCharacterInThePathWritesNothing_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("line feed") << "/opt/a\nExec=/tmp/other\n/Songvane";
        QTest::newRow("carriage return") << "/opt/a\rExec=/tmp/other/Songvane";
        QTest::newRow("tab") << "/opt/a\tb/Songvane";
        QTest::newRow("escape") << "/opt/a\x1b[2J/Songvane";
        QTest::newRow("delete") << "/opt/a\x7f/Songvane";
        // The literal is split because E is a hex digit and would otherwise be read as part of the
        // \x85 escape.
        QTest::newRow("C1 next line") << QString::fromUtf8("/opt/a\xc2\x85" "Exec=x/Songvane");
    }
    void controlCharacterInThePathWritesNothing()
    {
        QFETCH(QString, program);
        addToLoginItems(program.toUtf8().constData());
        QVERIFY(!QFile::exists(entryPath()));
        // The folder may remain from an earlier test, so either no folder or an empty one is
        // accepted.
        QVERIFY(!QDir(autostartFolder()).exists() || QDir(autostartFolder()).isEmpty());

        set_login_item_path(program);
        const bool added = auto_os_start_up(true);
        // Cleared before the check, because a failing QVERIFY returns at once and would leave the
        // refused path set for later tests.
        set_login_item_path(QString());
        QVERIFY(!added);
        QVERIFY(!QFile::exists(entryPath()));
        // A usable path still works.
        QVERIFY(auto_os_start_up(true));
        QVERIFY(QFile::exists(entryPath()));
    }

    void emptyPathWritesNothing()
    {
        addToLoginItems("");
        QVERIFY(!QFile::exists(entryPath()));
    }
};

SONGVANE_TEST_MAIN(TestLoginItem)
#include "tst_loginitem.moc"
