#include "core/InitSkin.h"
#include "engine/Playlist.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/PlayerFixtures.h"
#include "widgets/FocusButton.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/PlaylistItemWd.h"
#include "workspace/player/PlaylistWd.h"
#include "workspace/player/VolumeWd.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace {

const QString kAccent = QStringLiteral("rgba(28, 141, 252, 1)");

PlaylistItemWd *row(PlaylistWd &popup, int index)
{
    return qobject_cast<PlaylistItemWd *>(popup.list()->itemWidget(popup.list()->item(index)));
}

QLabel *rowLabel(PlaylistItemWd *row, const char *name)
{
    return row->findChild<QLabel *>(QString::fromLatin1(name));
}

QString header(PlaylistWd &popup)
{
    return popup.findChild<QLabel *>(QStringLiteral("playlist_musiclabel"))->text();
}

QPushButton *clearButton(PlaylistWd &popup)
{
    return popup.findChild<QPushButton *>(QStringLiteral("playlist_clearButton"));
}

void wheel(QWidget *widget, int deltaY)
{
    QWheelEvent event(QPointF(40, 40), widget->mapToGlobal(QPoint(40, 40)), QPoint(0, deltaY),
                      QPoint(0, deltaY * 8), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestPlayerPopups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        FakePlayerBackend::install();
        m_folder = PlayerFixtures::songFolder(QDir::home().filePath(QStringLiteral("Songs")));
    }

    void init() { PlayerFixtures::clearSongs(); }

    void volumeLayout()
    {
        VolumeWd volume;
        QCOMPARE(volume.size(), QSize(94, 242));
        QCOMPARE(volume.slider()->geometry(), QRect(37, 29, 20, 148));
        QCOMPARE(volume.label()->geometry(), QRect(15, 187, 64, 16));
        QCOMPARE(volume.slider()->maximum(), 99);
        QCOMPARE(volume.slider()->value(), 50);
        QCOMPARE(volume.label()->text(), QStringLiteral("50%"));
        QVERIFY(volume.windowFlags() & Qt::FramelessWindowHint);
        // The white bubble and its arrow, on a transparent border.
        volume.setGraphicsEffect(nullptr);
        const QImage image = volume.grab().toImage();
        QCOMPARE(QColor(image.pixel(47, 230)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(25, 100)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(47, 150)), QColor(28, 141, 252));
        QCOMPARE(qAlpha(image.pixel(3, 3)), 0);
        QCOMPARE(qAlpha(image.pixel(20, 232)), 0);
    }

    void volumeSlider_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("volume");
        QTest::newRow("top") << 99 << 100;
        QTest::newRow("98") << 98 << 100;
        QTest::newRow("97") << 97 << 97;
        QTest::newRow("bottom") << 0 << 0;
    }

    void volumeSlider()
    {
        QFETCH(int, value);
        QFETCH(int, volume);
        VolumeWd popup;
        QSignalSpy chosen(&popup, &VolumeWd::changeCurrentVolume);
        popup.slider()->setValue(value);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().at(0).toInt(), volume);
        QCOMPARE(popup.label()->text(), QStringLiteral("%1%").arg(volume));
    }

    void volumeWheel_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("to");
        QTest::newRow("up from 95") << 95 << 120 << 100;
        QTest::newRow("up from 96") << 96 << 120 << 100;
        QTest::newRow("up from 40") << 40 << 120 << 45;
        QTest::newRow("down from 5") << 5 << -120 << 0;
        QTest::newRow("down from 4") << 4 << -120 << 0;
        QTest::newRow("down from 6") << 6 << -120 << 1;
        QTest::newRow("no vertical turn") << 30 << 0 << 30;
    }

    void volumeWheel()
    {
        QFETCH(int, from);
        QFETCH(int, delta);
        QFETCH(int, to);
        QCOMPARE(VolumeWd::wheelTarget(from, delta), to);
        VolumeWd popup;
        popup.slider()->setValue(from);
        QSignalSpy chosen(&popup, &VolumeWd::changeCurrentVolume);
        wheel(&popup, delta);
        QCOMPARE(popup.label()->text(), QStringLiteral("%1%").arg(to));
        // The slider stops at 99, which counts as 100.
        QCOMPARE(popup.slider()->value(), qMin(to, 99));
        if (to != from)
            QCOMPARE(chosen.last().at(0).toInt(), to);
    }

    // A restored volume from the bar sets the slider, and the slider's change
    // goes back to the bar.
    void volumeAndBar()
    {
        PlayerWidget bar;
        VolumeWd popup;
        connect(&popup, &VolumeWd::changeCurrentVolume, &bar, &PlayerWidget::onChangeCurrentVolume);
        connect(&bar, &PlayerWidget::notifyHistoryVolume, &popup, &VolumeWd::onNotifyHistoryVolume);
        emit bar.notifyHistoryVolume(30);
        QCOMPARE(popup.slider()->value(), 30);
        QCOMPARE(popup.label()->text(), QStringLiteral("30%"));
        QCOMPARE(FakePlayerBackend::last()->volume(), 30);
    }

    void volumeHidesWhenFocusLeaves()
    {
        QWidget host;
        host.setGeometry(100, 100, 600, 400);
        auto *other = new QPushButton(QStringLiteral("elsewhere"), &host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        VolumeWd popup(&host);
        popup.move(200, 150);

        const auto focusElsewhere = [&] {
            popup.show();
            popup.activateWindow();
            QApplication::setActiveWindow(&popup);
            popup.setFocus(Qt::OtherFocusReason);
            QTRY_VERIFY(popup.hasFocus());
            QApplication::setActiveWindow(&host);
            other->setFocus(Qt::MouseFocusReason);
        };
        QCursor::setPos(popup.mapToGlobal(QPoint(40, 100)));
        focusElsewhere();
        QVERIFY(popup.isVisible());

        QCursor::setPos(host.mapToGlobal(QPoint(550, 350)));
        focusElsewhere();
        QTRY_VERIFY(!popup.isVisible());
    }

    void queueHeaderRowsAndDeletion()
    {
        PlaylistWd popup;
        QCOMPARE(popup.objectName(), QStringLiteral("PlayerlistWd"));
        QCOMPARE(popup.size(), QSize(480, 500));
        QCOMPARE(header(popup), QStringLiteral("0 songs in the playlist"));
        QVERIFY(!clearButton(popup)->isEnabled());

        QVERIFY(PlayerFixtures::librarySong(m_folder, 11, QStringLiteral("First"), QStringLiteral("a.mp3"), QStringLiteral("01:40")));
        QVERIFY(Playlist::Instance()->addMusic(11, 1));
        QCOMPARE(header(popup), QStringLiteral("1 songs in the playlist"));
        QVERIFY(clearButton(popup)->isEnabled());
        PlaylistItemWd *first = row(popup, 0);
        QCOMPARE(first->fileId(), 11);
        QCOMPARE(rowLabel(first, "playlistitem_title")->text(), QStringLiteral("First"));
        QCOMPARE(rowLabel(first, "playlistitem_time")->text(), QStringLiteral("01:40"));
        QCOMPARE(rowLabel(first, "playlistitem_idx")->text(), QStringLiteral("1"));

        // The delete button asks the model; the last row gone hides the player.
        QSignalSpy shown(Playlist::Instance(), &Playlist::sShowPlayer);
        QTest::mouseClick(first->findChild<QPushButton *>(QStringLiteral("playlistitem_erase_btn")), Qt::LeftButton);
        QCOMPARE(popup.list()->count(), 0);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first().at(0).toBool(), false);
        QCOMPARE(header(popup), QStringLiteral("0 songs in the playlist"));
        QVERIFY(Playlist::Instance()->getCategoryItems(1).isEmpty());
    }

    void rowsFollowRemovals()
    {
        for (int i = 1; i <= 3; ++i)
            PlayerFixtures::queueSong(m_folder, 20 + i, QStringLiteral("Song %1").arg(i), QStringLiteral("s%1.mp3").arg(i));
        PlaylistWd popup;
        QCOMPARE(popup.list()->count(), 3);
        Playlist::Instance()->removeMusic(22);
        QCOMPARE(popup.list()->count(), 2);
        PlaylistItemWd *third = row(popup, 1);
        QCOMPARE(third->fileId(), 23);
        third->grab();
        QCOMPARE(rowLabel(third, "playlistitem_idx")->text(), QStringLiteral("2"));
        emit Playlist::Instance()->sRefreshMusics(1);
        QCOMPARE(popup.list()->count(), 2);
    }

    void playStateMarksRows()
    {
        for (int i = 1; i <= 3; ++i)
            PlayerFixtures::queueSong(m_folder, 30 + i, QStringLiteral("Song %1").arg(i), QStringLiteral("s%1.mp3").arg(i));
        PlaylistWd popup;
        popup.show();
        Playlist::Instance()->notifyMusicPlayState(32, Playlist::PlayingState);
        PlaylistItemWd *playing = row(popup, 1);
        QVERIFY(playing->isPlaying());
        QVERIFY(playing->findChild<QWidget *>(QStringLiteral("playlistitem_icon"))->isVisible());
        QVERIFY(!rowLabel(playing, "playlistitem_idx")->isVisible());
        QVERIFY(playing->findChild<QPushButton *>(QStringLiteral("playlistitem_play_btn"))->styleSheet().contains(QLatin1String("playlist_pause.png")));
        for (const char *name : {"playlistitem_title", "playlistitem_time"})
            QVERIFY(rowLabel(playing, name)->styleSheet().contains(kAccent));

        Playlist::Instance()->notifyMusicPlayState(32, Playlist::PausedState);
        QVERIFY(!playing->isPlaying());
        QVERIFY(rowLabel(playing, "playlistitem_idx")->isVisible());
        QVERIFY(!playing->findChild<QWidget *>(QStringLiteral("playlistitem_icon"))->isVisible());
        // Also after a repaint, which renumbers the row.
        playing->grab();
        for (const char *name : {"playlistitem_idx", "playlistitem_title", "playlistitem_time"})
            QVERIFY(rowLabel(playing, name)->styleSheet().contains(kAccent));
        PlaylistItemWd *other = row(popup, 0);
        QVERIFY(rowLabel(other, "playlistitem_idx")->styleSheet().contains(QLatin1String("#b4b4b4")));
        QVERIFY(rowLabel(other, "playlistitem_title")->styleSheet().contains(QLatin1String("#4f4f4f")));
        QVERIFY(rowLabel(other, "playlistitem_time")->styleSheet().contains(QLatin1String("#b4b4b4")));

        // Stopped with no song: every row grey again.
        Playlist::Instance()->notifyMusicPlayState(-1, Playlist::StoppedState);
        QVERIFY(rowLabel(playing, "playlistitem_title")->styleSheet().contains(QLatin1String("#4f4f4f")));
    }

    void rowCommands()
    {
        PlayerFixtures::queueSong(m_folder, 41, QStringLiteral("Song"), QStringLiteral("s.mp3"));
        PlaylistWd popup;
        QSignalSpy asked(Playlist::Instance(), &Playlist::sCurrentMediaStateChanged);
        PlaylistItemWd *first = row(popup, 0);
        QTest::mouseClick(first->findChild<QPushButton *>(QStringLiteral("playlistitem_play_btn")), Qt::LeftButton);
        QCOMPARE(asked.last().at(1).value<Playlist::PlaylistState>(), Playlist::PlayingState);
        Playlist::Instance()->notifyMusicPlayState(41, Playlist::PlayingState);
        QTest::mouseDClick(first, Qt::LeftButton, Qt::NoModifier, QPoint(200, 15));
        QCOMPARE(asked.last().at(0).toInt(), 41);
        QCOMPARE(asked.last().at(1).value<Playlist::PlaylistState>(), Playlist::PausedState);
    }

    void longTitleIsElided()
    {
        const QString title = QStringLiteral("An extremely long song title that goes on and on and on");
        PlayerFixtures::queueSong(m_folder, 51, title, QStringLiteral("long.mp3"));
        PlaylistWd popup;
        QLabel *shown = rowLabel(row(popup, 0), "playlistitem_title");
        QVERIFY(shown->text().endsWith(QChar(0x2026)));
        QVERIFY(shown->fontMetrics().horizontalAdvance(shown->text()) <= PlaylistItemWd::kTitleWidth);
        QVERIFY(shown->toolTip().contains(title));
    }

    // Destroyed while shown on its own with the focus on the play-queue
    // button: the button's focus-out on the way out reaches no bar that is
    // already gone (undefined behaviour under the sanitizers).
    void destroyedWhileTheQueueButtonHasFocus()
    {
        auto bar = std::make_unique<PlayerWidget>();
        bar->resize(1200, 80);
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        QApplication::setActiveWindow(bar.get());
        auto *queueButton = bar->findChild<FocusButton *>(QStringLiteral("playwd_playlistbtn"));
        QVERIFY(queueButton);
        queueButton->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(queueButton->hasFocus());
        bar.reset();
    }

    // "Empty the List" empties the rows, the model and the bar; clicks in the
    // pop-up leave the focus on the bar's play-queue button.
    void emptyTheListAndFocus()
    {
        for (int i = 1; i <= 2; ++i)
            PlayerFixtures::queueSong(m_folder, 60 + i, QStringLiteral("Song %1").arg(i), QStringLiteral("s%1.mp3").arg(i));
        QWidget window;
        window.resize(1200, 600);
        auto *layout = new QVBoxLayout(&window);
        auto *bar = new PlayerWidget(&window);
        layout->addStretch();
        layout->addWidget(bar);
        auto *popup = new PlaylistWd(&window);
        connect(bar, &PlayerWidget::playlistShow, popup, &QWidget::show);
        connect(bar, &PlayerWidget::playlistHide, popup, &QWidget::hide);
        popup->hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bar->playList()->playMusic(61);
        QCOMPARE(FakePlayerBackend::last()->state(), QMediaPlayer::PlayingState);

        auto *queueButton = bar->findChild<FocusButton *>(QStringLiteral("playwd_playlistbtn"));
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        queueButton->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(popup->isVisible());
        QTest::mouseClick(popup->list()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
        QTest::mouseClick(clearButton(*popup), Qt::LeftButton);
        QVERIFY(queueButton->hasFocus());
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->list()->count(), 0);
        QVERIFY(!clearButton(*popup)->isEnabled());
        QVERIFY(Playlist::Instance()->getCategoryItems(1).isEmpty());
        QCOMPARE(bar->playList()->mediaCount(), 0);
        QCOMPARE(FakePlayerBackend::last()->state(), QMediaPlayer::StoppedState);

        // The close button hides the pop-up and takes the focus away.
        QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("playlist_closebtn")), Qt::LeftButton);
        QVERIFY(!popup->isVisible());
        QVERIFY(!queueButton->hasFocus());
    }

private:
    int m_folder = -1;
};

SONGVANE_TEST_MAIN(TestPlayerPopups)
#include "tst_playerpopups.moc"
