/*
 * Exercises the language switching of LinkTranslatorManage: choosing a code, stepping round the
 * ring of languages, telling listeners and releasing the translator. The cases share one manager
 * and the application's installed translators, so the language left by one case is still in force
 * when the next begins. Apart from the first, each case therefore sets the language it starts from
 * or needs. Results are read from the current code, from a real text lookup and from the call
 * counts of listeners.
 */
#include "core/LanguageNotify.h"
#include "core/LinkTranslatorManage.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <functional>
#include <memory>

namespace {

// Context and source text together form the lookup key. If either differs from the compiled
// translations by one character, the lookup falls back to the source text and the translated rows
// fail.
const char kContext[] = "LoginItem";
const char kSource[] = "Starts Songvane in the system tray when you log in";

// Looks the text up afresh on each call, so the result follows the translators installed at that
// moment; with no match it is the source text itself.
QString translated()
{
    return QCoreApplication::translate(kContext, kSource);
}

// A listener that counts its calls and may run something while it is called.
class Listener : public LanguageNotify
{
public:
    void onLanguageChangedNotify() override
    {
        // Counted before the callback, so the call is on record whatever the callback does to the
        // listener list.
        ++calls;
        if (onNotify)
            onNotify();
    }
    int calls = 0;
    // Optional; calling an empty std::function would throw, hence the test before the call.
    std::function<void()> onNotify;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, so moving one changes the state
// it starts from. Q_OBJECT in a .cpp file also needs the .moc include at the end.
class TestLinkTranslatorManage : public QObject
{
    Q_OBJECT

private:
    LinkTranslatorManage *manager() { return LinkTranslatorManage::Instance(); }

private slots:
    // Runs first: the process starts with no language chosen.
    void startsWithoutLanguage()
    {
        QCOMPARE(manager()->currentLanguage(), QString());
        // With no language chosen, a step forward enters the ring at its first entry.
        QCOMPARE(manager()->changeNextLanguage(), QStringLiteral("en"));
        QCOMPARE(manager()->changeNextLanguage(), QStringLiteral("it"));
    }

    void everyLanguageIsCompiledIn_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");   // empty: the source text stays
        QTest::newRow("en") << "en" << QString();
        QTest::newRow("it") << "it" << QStringLiteral("Avvia Songvane nell'area di notifica all'accesso");
        QTest::newRow("de") << "de" << QStringLiteral("Startet Songvane bei der Anmeldung im Infobereich");
        QTest::newRow("fr") << "fr" << QStringLiteral("Démarre Songvane dans la zone de notification à l'ouverture de session");
        QTest::newRow("pt") << "pt" << QStringLiteral("Inicia o Songvane na área de notificação ao iniciar sessão");
        QTest::newRow("pl") << "pl" << QStringLiteral("Uruchamia Songvane w zasobniku systemowym po zalogowaniu");
        QTest::newRow("sv") << "sv" << QStringLiteral("Startar Songvane i systemfältet när du loggar in");
        QTest::newRow("es") << "es" << QStringLiteral("Inicia Songvane en la bandeja del sistema al iniciar sesión");
        QTest::newRow("nl") << "nl" << QStringLiteral("Start Songvane bij het aanmelden in het systeemvak");
        QTest::newRow("ja") << "ja" << QStringLiteral("ログイン時に Songvane をシステムトレイで起動します");
        QTest::newRow("ko") << "ko" << QStringLiteral("로그인할 때 Songvane을 시스템 트레이에서 시작합니다");
        QTest::newRow("zh") << "zh" << QStringLiteral("登录时在系统托盘中启动 Songvane");
        QTest::newRow("zh-cn") << "zh-cn" << QStringLiteral("登录时在系统托盘中启动 Songvane");
        QTest::newRow("zh-tw") << "zh-tw" << QStringLiteral("登入時在系統匣中啟動 Songvane");
    }
    void everyLanguageIsCompiledIn()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        // Checked apart from the lookup, because for "en" a missing file would otherwise go
        // unnoticed: its expected text equals the fallback.
        QVERIFY(QFile::exists(QStringLiteral(":/ts/%1.qm").arg(code)));
        manager()->changeLanguage(code);
        QCOMPARE(manager()->currentLanguage(), code);
        QCOMPARE(translated(), expected.isEmpty() ? QString::fromLatin1(kSource) : expected);
    }

    void ring_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("previous");
        // The empty code is accepted as a language of its own, unlike an unknown one, and steps
        // from it enter at either end of the ring.
        QTest::newRow("empty") << "" << "en" << "ja";
        QTest::newRow("en") << "en" << "it" << "ja";
        QTest::newRow("it") << "it" << "de" << "en";
        QTest::newRow("nl") << "nl" << "ja" << "es";
        QTest::newRow("ja") << "ja" << "en" << "nl";
        // This and the Chinese codes can be chosen but lie outside the ring, so stepping from them
        // acts as from the empty code.
        QTest::newRow("ko") << "ko" << "en" << "ja";
        QTest::newRow("zh-cn") << "zh-cn" << "en" << "ja";
        QTest::newRow("zh-tw") << "zh-tw" << "en" << "ja";
    }
    void ring()
    {
        QFETCH(QString, from);
        QFETCH(QString, next);
        QFETCH(QString, previous);
        manager()->changeLanguage(from);
        QCOMPARE(manager()->currentLanguage(), from);
        QCOMPARE(manager()->changeNextLanguage(), next);
        QCOMPARE(manager()->currentLanguage(), next);

        // Goes back to the start, since the step forward moved the language. From "it", the
        // previous would otherwise be taken from "de" and give "it" instead of "en".
        manager()->changeLanguage(from);
        QCOMPARE(manager()->changePrevLanguage(), previous);
        QCOMPARE(manager()->currentLanguage(), previous);
    }

    void tenStepsComeBack()
    {
        manager()->changeLanguage(QStringLiteral("fr"));
        QStringList seen;
        for (int i = 0; i < 10; ++i)
            seen << manager()->changeNextLanguage();
        QCOMPARE(seen.last(), QStringLiteral("fr"));
        seen.removeDuplicates();
        // Ending on "fr" would also fit a ring of five or two; ten distinct codes rule that out.
        QCOMPARE(seen.size(), 10);
    }

    void unknownCodeChangesNothing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("unknown") << "xx";
        // The translator would fall back from these to "de" by itself.
        QTest::newRow("region") << "de_AT";
        QTest::newRow("dotted") << "de.old";
    }
    void unknownCodeChangesNothing()
    {
        QFETCH(QString, code);
        manager()->changeLanguage(QStringLiteral("de"));
        // Created after the change to "de", so that change is not counted.
        Listener listener;
        manager()->changeLanguage(code);
        QCOMPARE(listener.calls, 0);
        QCOMPARE(manager()->currentLanguage(), QStringLiteral("de"));
        QCOMPARE(translated(), QStringLiteral("Startet Songvane bei der Anmeldung im Infobereich"));
    }

    void listenersAreNotifiedPerRegistration()
    {
        Listener once;
        Listener twice;
        // Construction already registers a listener, so this is a second entry and one change
        // calls it twice.
        manager()->addLanguageNotifyWidget(&twice);
        manager()->changeLanguage(QStringLiteral("sv"));
        QCOMPARE(once.calls, 1);
        QCOMPARE(twice.calls, 2);

        // Takes away one entry only: the next change adds one call, 2 + 1 = 3.
        manager()->removeLanguageNotifyWidget(&twice);
        manager()->changeLanguage(QStringLiteral("es"));
        QCOMPARE(twice.calls, 3);
    }

    void destroyedListenerIsNeverCalled()
    {
        Listener survivor;
        {
            Listener gone;
            manager()->addLanguageNotifyWidget(&gone);   // registered twice
        }
        manager()->changeLanguage(QStringLiteral("pl"));   // would call a dead object
        QCOMPARE(survivor.calls, 1);
    }

    void listenersChangingTheListDuringNotification()
    {
        // Entries stand in the order victim, destroyer, victim again, last. The destroyer deletes
        // the victim in mid-walk, so its second entry must be skipped while the last listener is
        // still reached.
        auto victim = std::make_unique<Listener>();
        std::unique_ptr<Listener> created;
        Listener destroyer;
        destroyer.onNotify = [&] {
            victim.reset();                                  // registered after the destroyer
            if (!created)
                created = std::make_unique<Listener>();
        };
        // The victim is registered a second time after the destroyer.
        manager()->addLanguageNotifyWidget(victim.get());
        Listener last;
        manager()->changeLanguage(QStringLiteral("nl"));
        QCOMPARE(destroyer.calls, 1);
        QCOMPARE(last.calls, 1);
        QVERIFY(created);
        QCOMPARE(created->calls, 0);   // came in during the walk

        // The destroyer runs again here; resetting the empty pointer does nothing, and the
        // existing new listener is kept, so its count is 1.
        manager()->changeLanguage(QStringLiteral("ja"));
        QCOMPARE(created->calls, 1);
    }

    void releaseAndChangeAgain()
    {
        // Change twice, so a translator installed twice would be left behind
        // as a dangling entry by the release.
        manager()->changeLanguage(QStringLiteral("de"));
        manager()->changeLanguage(QStringLiteral("de"));
        manager()->release();
        QCOMPARE(translated(), QString::fromLatin1(kSource));

        Listener listener;
        // Same code as before the release, yet it must load and notify again.
        manager()->changeLanguage(QStringLiteral("de"));
        QCOMPARE(listener.calls, 1);
        QCOMPARE(translated(), QStringLiteral("Startet Songvane bei der Anmeldung im Infobereich"));
        manager()->release();
        manager()->release();
        QCOMPARE(translated(), QString::fromLatin1(kSource));
    }
};

SONGVANE_TEST_MAIN(TestLinkTranslatorManage)
#include "tst_linktranslatormanage.moc"
