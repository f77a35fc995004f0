#include "tools/screengrab/ScreenTable.h"

#include "mainwindow/MainWindow.h"
#include "workspace/LRCMainWindow.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/PlaylistWd.h"
#include "workspace/player/VolumeWd.h"

#include <QAbstractButton>
#include <QtTest>

namespace {

// The widget of that object name (and class) below the main window.
template <typename Widget = QWidget>
Widget *named(MainWindow &window, const char *objectName)
{
    return window.findChild<Widget *>(QLatin1String(objectName));
}

// Clicks a button of the lyrics workspace's player bar and hands back the
// pop-up it opens.
template <typename Popup>
QWidget *playerPopup(MainWindow &window, const char *button)
{
    auto *player = window.lrcMainWindow()->findChild<PlayerWidget *>();
    QTest::mouseClick(player->findChild<QAbstractButton *>(QLatin1String(button)), Qt::LeftButton);
    QTest::qWait(200);
    return window.lrcMainWindow()->findChild<Popup *>();
}

} // namespace

const QVector<Screen> &screenTable()
{
    static const QVector<Screen> screens = {
        {"main_window", [](MainWindow &w) -> QWidget * { return &w; }},
        {"download_client_page", [](MainWindow &w) -> QWidget * { return named(w, "downloader_page"); }},
        {"player_playlist_popup", [](MainWindow &w) { return playerPopup<PlaylistWd>(w, "playwd_playlistbtn"); }},
        {"player_volume_popup", [](MainWindow &w) { return playerPopup<VolumeWd>(w, "playwd_voicebtn"); }},
    };
    return screens;
}
