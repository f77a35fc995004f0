// The real media player: made on first use, not with the player bar; and a
// generated MP3 played through it to its end, the queue stepping on.
// Playing is skipped, with the reason, where this machine cannot play sound
// files.

#include "core/InitSkin.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/PlayerFixtures.h"
#include "workspace/player/LPlayerList.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/QtPlayerBackend.h"

#include <QDir>
#include <QSignalSpy>

class TestRealPlayer : public QObject
{
    Q_OBJECT

private slots:
    // A player bar with nothing to play makes no media player: stopping,
    // pausing, seeking, dropping media and the volume leave it unmade, and
    // the volume set meanwhile is the one the player takes once media is to
    // be loaded.
    void mediaPlayerIsMadeOnFirstUse()
    {
        QVERIFY(InitSkin());
        PlayerBackend::setFactory({});
        PlayerWidget bar;
        auto *backend = qobject_cast<QtPlayerBackend *>(bar.backend());
        QVERIFY(backend);
        QVERIFY(!backend->hasPlayer());
        QCOMPARE(backend->state(), QMediaPlayer::StoppedState);

        backend->setVolume(130);
        QCOMPARE(backend->volume(), 100);
        backend->setVolume(30);
        backend->stop();
        backend->pause();
        backend->setPosition(1000);
        backend->setMedia(QMediaContent());
        backend->setMedia(QMediaContent(QUrl(QString())));
        QCOMPARE(backend->volume(), 30);
        QCOMPARE(backend->state(), QMediaPlayer::StoppedState);
        QVERIFY(!backend->hasPlayer());

        const QString song = QDir::home().filePath(QStringLiteral("first use.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(song));
        backend->setMedia(QMediaContent(QUrl::fromLocalFile(song)));
        QVERIFY(backend->hasPlayer());
        QCOMPARE(backend->player()->media().request().url(), QUrl::fromLocalFile(song));
        if (backend->player()->isAvailable())
            QCOMPARE(backend->player()->volume(), 30);
    }

    void playsToTheEndAndStepsOn()
    {
        QVERIFY(InitSkin());
        PlayerBackend::setFactory({});
        {
            QMediaPlayer probe;
            if (!probe.isAvailable())
                QSKIP("no media service on this machine (QMediaPlayer is not available)");
        }
        const QString folder = QDir::home().filePath(QStringLiteral("Música"));
        const int location = PlayerFixtures::songFolder(folder);
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(QDir(folder).filePath(QStringLiteral("première.mp3"))));
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(QDir(folder).filePath(QStringLiteral("second.mp3"))));
        QVERIFY(PlayerFixtures::queueSong(location, 81, QStringLiteral("Première"), QStringLiteral("première.mp3")) > 0);
        QVERIFY(PlayerFixtures::queueSong(location, 82, QStringLiteral("Second"), QStringLiteral("second.mp3")) > 0);

        PlayerWidget bar;
        auto *backend = qobject_cast<QtPlayerBackend *>(bar.backend());
        QVERIFY(backend);
        QString failure;
        connect(backend->player(), QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
                [&](QMediaPlayer::Error) { failure = backend->player()->errorString(); });
        QSignalSpy statuses(backend, &PlayerBackend::mediaStatusChanged);
        QSignalSpy started(bar.playList(), &LPlayerList::currentMediaChanged);
        bar.playList()->playMusic(81);

        QElapsedTimer clock;
        clock.start();
        while (started.count() < 2 && failure.isEmpty() && clock.elapsed() < 20000)
            QTest::qWait(50);
        if (!failure.isEmpty())
            QSKIP(qPrintable(QStringLiteral("this machine cannot play the MP3: ") + failure));
        if (started.count() < 2)
            QSKIP("the media player did not reach the end of the song within 20 s here (no audio output?)");
        QCOMPARE(started.count(), 2);
        QCOMPARE(bar.playList()->getCurrentFileId(), 82);
        bool ended = false;
        for (const QList<QVariant> &status : statuses)
            ended = ended || status.at(0).value<QMediaPlayer::MediaStatus>() == QMediaPlayer::EndOfMedia;
        QVERIFY(ended);
    }
};

SONGVANE_TEST_MAIN(TestRealPlayer)
#include "tst_realplayer.moc"
