// The sound server's link ended from another thread than the one whose
// streams open and close on it (as an exit() on a library's thread ends
// it), with no server to reach, so that every open tries one: the streams
// go on opening and closing through the end, the loop's thread is gone
// once end() returns, an end asked again returns at once, and a stream
// opened afterwards is told at once that it plays nowhere.

#include "platform/SoundServerLink.h"
#include "platform/SoundServerStream.h"
#include "tests/support/ProcStat.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QTest>

#include <atomic>
#include <thread>

class TestSoundServerLinkEnd : public QObject
{
    Q_OBJECT

private slots:
    void endedFromAnotherThreadWhileStreamsOpenAndClose()
    {
        // Nobody there: each open tries a connection, which fails at once.
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(QDir::home().filePath(QStringLiteral("no-server"))));
        SoundServerLink &link = SoundServerLink::instance();
        // The thread names itself as it starts.
        QTRY_COMPARE_WITH_TIMEOUT(threadNames().count(QStringLiteral("sound server")), 1, 60000);

        std::atomic<int> rounds{0};
        std::atomic<bool> ended{false};
        std::thread ender([&] {
            while (rounds.load() < 50)
                std::this_thread::yield();
            SoundServerLink::end();
            ended = true;
        });
        int roundsAfterEnd = 0;
        while (roundsAfterEnd < 50) {
            const bool endedBefore = ended.load();
            {
                const SoundServerStream stream(44100, 2, 200, {});
            }
            ++rounds;
            if (endedBefore)
                ++roundsAfterEnd;
        }
        ender.join();

        QCOMPARE(link.status(), SoundServerLink::Status::Ended);
        // Joined: the loop's thread is gone.
        QCOMPARE(threadNames().count(QStringLiteral("sound server")), 0);
        // Ended once: another end() has nothing to wait for.
        SoundServerLink::end();
        const int tried = link.connectionsTried();
        QList<SoundServerStream::Event> events;
        SoundServerStream::Callbacks callbacks;
        callbacks.event = [&events](SoundServerStream::Event event) { events << event; };
        {
            const SoundServerStream stream(44100, 2, 200, callbacks);
        }
        QCOMPARE(events, QList<SoundServerStream::Event>{SoundServerStream::Event::Gone});
        QCOMPARE(link.connectionsTried(), tried);
    }
};

SONGVANE_TEST_MAIN(TestSoundServerLinkEnd)
#include "tst_soundserverlinkend.moc"
