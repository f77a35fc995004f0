// Shows the player bar with a queue, the play-queue pop-up and the volume
// pop-up in a real window (SONGVANE_TEST_NEEDS_DISPLAY: run under xvfb-run)
// and saves screenshots to build/screenshots/ for the developer to look at.

#include "core/InitSkin.h"
#include "engine/Playlist.h"
#include "engine/Quarrioutil.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/PlayerFixtures.h"
#include "widgets/CustomShadowEffect.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/PlaylistWd.h"
#include "workspace/player/VolumeWd.h"

#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

#include <memory>

// Drives the player without real sound: initTestCase puts a fake backend and a made-up library in
// place, the one test queues songs, sets the playing state by hand and takes the pictures, and
// cleanupTestCase takes the library away again. The checks cover set-up and the saving of the
// scene, not how anything looks.
class TestPlayerScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        FakePlayerBackend::install();
        // 191 here and 191000 below are the same length, 3:11, in seconds and in milliseconds.
        m_library = PlayerFixtures::libraryWithDurations([] { return 191; });
        FakePlayerBackend::setSongDuration(191000);
    }

    void cleanupTestCase()
    {
        // Released here because the member would otherwise live until the test object goes, after
        // the library functions are withdrawn.
        m_library.reset();
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void barWithQueueAndPopups()
    {
        const int folder = PlayerFixtures::songFolder(QDir::home().filePath(QStringLiteral("Songs")));
        const QStringList titles{QStringLiteral("Morning Light"), QStringLiteral("Across the Water"),
                                 QStringLiteral("A Song With a Title Long Enough to Be Cut Short in the Queue"),
                                 QStringLiteral("Évora à noite")};
        // Ids run from 71 to 74. For i = 1 this queues song 72, s1.mp3, with the length 03:11; the
        // pattern holds only while i + 2 has one digit.
        for (int i = 0; i < titles.size(); ++i)
            QVERIFY(PlayerFixtures::queueSong(folder, 71 + i, titles.at(i), QStringLiteral("s%1.mp3").arg(i),
                                              QStringLiteral("0%1:1%2").arg(i + 2).arg(i)) > 0);

        QWidget window;
        window.setStyleSheet(QStringLiteral("QWidget#host{background:#f3f5f9;}"));
        // The style sheet's selector matches this name, which keeps the background off the child
        // widgets.
        window.setObjectName(QStringLiteral("host"));
        window.setAttribute(Qt::WA_StyledBackground);
        window.resize(1200, 640);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch();
        // The window owns the bar and both pop-ups and deletes them when it leaves scope.
        auto *bar = new PlayerWidget(&window);
        bar->setObjectName(QStringLiteral("playWd"));
        bar->setMinimumSize(937, 64);
        layout->addWidget(bar);
        auto *queue = new PlaylistWd(&window);
        CustomShadowEffect::showShadow(queue);
        auto *volume = new VolumeWd(&window);
        connect(volume, &VolumeWd::changeCurrentVolume, bar, &PlayerWidget::onChangeCurrentVolume);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QPixmap cover(120, 80);
        cover.fill(QColor(28, 141, 252));
        {
            // The inner block ends the painter before the pixmap is handed to the bar.
            QPainter painter(&cover);
            painter.setBrush(Qt::white);
            painter.drawEllipse(QPoint(60, 40), 25, 25);
        }
        bar->playList()->playMusic(72);
        bar->setSnapshot(cover);
        // Position and state are reported by hand: 65000 ms shows as 1:05 of 3:11.
        FakePlayerBackend::last()->reportPosition(65000);
        Playlist::Instance()->notifyMusicPlayState(72, Playlist::PlayingState);

        queue->show();
        // The pop-up is outside the layout. Its lower edge sits 80 px above the window's, clearing
        // a bar of the minimum height, 64, by 16.
        queue->move(window.width() - queue->width() - 20, window.height() - queue->height() - 20 - 60);
        volume->show();
        const QPoint voice = bar->getVoiceGlobalPos();
        // Centred on the voice point, with its lower edge there: a width of 60 at x = 900 starts
        // at 870.
        volume->move(voice.x() - volume->width() / 2, voice.y() - volume->height());
        volume->slider()->setValue(70);
        // Runs the event loop so that pending moves and repaints are done before the pictures.
        QTest::qWait(200);

        Screenshots::save(&window, QStringLiteral("player_bar_and_queue"));
        Screenshots::save(volume, QStringLiteral("player_volume"));
        // The whole scene as the user sees it, the volume bubble included.
        QScreen *screen = window.screen();
        // The volume pop-up may reach outside the window, so the area covers both frames.
        const QRect area = window.frameGeometry().united(volume->frameGeometry());
        const QPixmap scene = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        // A platform that can't grab the screen gives a null pixmap, which is passed over; a
        // failed save still fails the test.
        if (!scene.isNull())
            QVERIFY(scene.save(QDir(Screenshots::folder()).filePath(QStringLiteral("player_scene.png"))));

        Playlist::Instance()->notifyMusicPlayState(72, Playlist::PausedState);
        bar->playList()->setPlaybackMode(LPlayerList::Shuffle);
        Screenshots::save(&window, QStringLiteral("player_paused_shuffle"));
    }

private:
    std::unique_ptr<Quarrioutil> m_library;
};

SONGVANE_TEST_MAIN(TestPlayerScreens)
#include "tst_playerscreens.moc"
