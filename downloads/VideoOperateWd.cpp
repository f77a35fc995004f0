/*
 * Specialises the shared media row for videos: the constructor builds the form, styles it by
 * object name and then applies the state and tooltips. A click on play opens nothing here; it
 * marks the record seen and emits playVideo() for whoever is connected. Overrides supply the video
 * pop-up and the play button's position.
 */
#include "downloads/VideoOperateWd.h"

#include "core/Formatting.h"
#include "downloads/VideoMoreWd.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace {
// The play button's distance from the row's right edge.
const int kVideoPlayFromRight = 100;
} // namespace

VideoOperateWd::VideoOperateWd(int fileId, QListWidgetItem *item, QWidget *parent)
    : LibraryMediaRow(fileId, item, parent)
{
    setObjectName(QStringLiteral("VideoOperateWd"));
    setWindowTitle(QStringLiteral("VideoOperateWd"));
    buildForm(QStringLiteral("video"), QStringLiteral("video_title"), 0, 35);
    // An empty set of flags clears the label's alignment.
    m_date->setAlignment(Qt::Alignment());
    m_playBtn->setIcon(QIcon(QStringLiteral(":/image/mid_operate_video.png")));
    m_playBtn->setIconSize(QSize(22, 22));
    setStyleSheet(QStringLiteral("QLabel { font-family: \"Open Sans Light\"; font-size: 14px; }\n"
                                 "QLabel#video_idx { color: rgba(79,79,79,0.5); }\n"
                                 "QLabel#video_title { color: #4f4f4f; }\n"
                                 "QLabel#video_datelab, QLabel#video_duration, QLabel#video_idx, "
                                 "QLabel#video_size { color: #b4b4b4; }\n")
                  + buttonStyle(QStringLiteral("video_play_btn"), QString()) + QLatin1Char('\n')
                  + buttonStyle(QStringLiteral("video_more_btn"), QStringLiteral("mid_operate_more.png")));
    finishConstruction();
    onStateChange(fileId);
    // Called once here so that the tooltips are there before any language change.
    onLanguageChangedNotify();
}

void VideoOperateWd::onLanguageChangedNotify()
{
    m_playBtn->setToolTip(format_tooltip_text(tr("Play")));
    m_moreBtn->setToolTip(format_tooltip_text(tr("More operations")));
}

void VideoOperateWd::onPlayBtnClicked()
{
    markSeen();
    emit playVideo(m_fileId);
}

LibraryMoreWd *VideoOperateWd::createMore()
{
    return new VideoMoreWd(this);
}

int VideoOperateWd::playButtonX(int, int width) const
{
    // Measured from the right edge alone, so the offered x is ignored: a row 600 wide puts the
    // button at 500.
    return width - kVideoPlayFromRight;
}
