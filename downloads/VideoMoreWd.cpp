/*
 * Sizes the pop-up, has the base class add the shared entries, then gives the play, folder, link
 * and delete buttons their translated texts.
 */
#include "downloads/VideoMoreWd.h"

#include <QPushButton>

VideoMoreWd::VideoMoreWd(QWidget *parent)
    : LibraryMoreWd(parent, QStringLiteral("VideoMoreWd"), QStringLiteral("rgb(238,238,238)"))
{
    resize(246, 137);
    addCommonEntries(500, QStringLiteral(":/image/mid_operate_more_video.png"), kEntryHeight, 500);
    m_playBtn->setText(tr("Play Video"));
    m_folderBtn->setText(tr("Open file Location"));
    m_linkBtn->setText(tr("View source link"));
    m_deleteBtn->setText(tr("Delete"));
    finish();
}
