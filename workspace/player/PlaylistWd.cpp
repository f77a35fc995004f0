#include "workspace/player/PlaylistWd.h"

#include "core/Formatting.h"
#include "core/qss_settings.h"
#include "workspace/player/PlaylistItemWd.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>

namespace {
const int kRowHeight = 35;
} // namespace

PlaylistWd::PlaylistWd(QWidget *parent)
    : QWidget(parent)
{
    setupForm();
    connect(m_closeBtn, &QPushButton::clicked, this, &PlaylistWd::onHide);
    connect(m_clearBtn, &QPushButton::clicked, this, &PlaylistWd::onClearBtnClicked);
    Playlist *model = Playlist::Instance();
    connect(model, &Playlist::sMediaStateChanged, this, &PlaylistWd::onMediaStateChanged);
    connect(model, &Playlist::sRefreshMusics, this, &PlaylistWd::onRefreshMusics);
    connect(model, &Playlist::sAddMusic, this, &PlaylistWd::onAddMusic);
    connect(model, &Playlist::sRemoveMusic, this, &PlaylistWd::onRemoveMusic);
    connect(model, &Playlist::sRemoveMusics, this, &PlaylistWd::onRemoveMusics);
    refreshPlaylists(1);
}

void PlaylistWd::setupForm()
{
    setObjectName(QStringLiteral("PlayerlistWd"));
    resize(480, 500);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QPushButton#playlist_clearButton\n{ \n\tbackground: transparent;\n\tfont-size:12px;\n}\n\n"
                                 "QFrame#playlist_frame{background:#fff;}"
                                 "QFrame#playlist_headframe{background:#fff;border-bottom:1px solid rgba(222, 227, 239, 1);}"
                                 "QLabel#playlist_label{color:#101417;}"
                                 "QLabel#playlist_musiclabel{font-size:12px;color:#4f4f4f;}"
                                 "QPushButton#playlist_closebtn{background: transparent; border: none;"
                                 " image: url(:/image/playlist_close.png);}"
                                 "QListWidget#playlist_listwd{border: none; background:#fff;"
                                 " alternate-background-color:#f7f8fa;}"));
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("playlist_frame"));
    m_frame->setGeometry(0, 0, 480, 500);
    m_head = new QFrame(m_frame);
    m_head->setObjectName(QStringLiteral("playlist_headframe"));
    m_head->setGeometry(0, 0, 480, 45);
    m_title = new QLabel(m_head);
    m_title->setObjectName(QStringLiteral("playlist_label"));
    m_title->setGeometry(10, 10, 75, 21);
    m_closeBtn = new QPushButton(m_head);
    m_closeBtn->setObjectName(QStringLiteral("playlist_closebtn"));
    m_closeBtn->setGeometry(445, 12, 20, 20);
    m_closeBtn->setCursor(Qt::PointingHandCursor);
    m_countLabel = new QLabel(m_frame);
    m_countLabel->setObjectName(QStringLiteral("playlist_musiclabel"));
    m_countLabel->setGeometry(10, 53, 230, 20);
    m_clearBtn = new QPushButton(m_frame);
    m_clearBtn->setObjectName(QStringLiteral("playlist_clearButton"));
    m_clearBtn->setGeometry(330, 48, 131, 28);
    m_clearBtn->setEnabled(false);
    m_clearBtn->setFlat(true);
    m_clearBtn->setCursor(Qt::PointingHandCursor);
    m_clearBtn->setIcon(QIcon(QStringLiteral(":/image/playlist_empty.png")));
    m_clearBtn->setIconSize(QSize(22, 22));
    m_list = new QListWidget(m_frame);
    m_list->setObjectName(QStringLiteral("playlist_listwd"));
    m_list->setGeometry(1, 82, 478, 417);
    for (QWidget *widget : {static_cast<QWidget *>(m_closeBtn), static_cast<QWidget *>(m_clearBtn),
                            static_cast<QWidget *>(m_list)})
        widget->setFocusPolicy(Qt::NoFocus);

    m_frame->setFrameShape(QFrame::NoFrame);
    m_head->setFrameShape(QFrame::NoFrame);
    m_list->setAlternatingRowColors(true);
    qss_settings::setScrollBarQss(m_list->verticalScrollBar(), QStringLiteral("#fff"),
                                  QStringLiteral("rgb(217, 217, 217)"), QStringLiteral("rgb(217, 217, 217)"),
                                  QStringLiteral("rgb(217, 217, 217)"), 20, 0, 10);
    retranslateForm();
}

void PlaylistWd::retranslateForm()
{
    m_title->setText(tr("Play Queue"));
    m_closeBtn->setToolTip(format_tooltip_text(tr("Close")));
    m_countLabel->setText(tr("%1 songs in the playlist").arg(0));
    m_clearBtn->setText(tr("Empty the List"));
    m_clearBtn->setToolTip(format_tooltip_text(tr("Empty the List")));
}

void PlaylistWd::onLanguageChangedNotify()
{
    retranslateForm();
    refrehHeadeLabels();
}

void PlaylistWd::onClearBtnClicked()
{
    m_list->clear();
    Playlist::Instance()->clearAllMusics(1);
    refrehHeadeLabels();
}

void PlaylistWd::onHide()
{
    setFocus(Qt::OtherFocusReason);
    hide();
}

void PlaylistWd::refreshPlaylists(int categoryId)
{
    const QVector<PlaylistItemPtr> items = Playlist::Instance()->getCategoryItems(categoryId);
    for (const PlaylistItemPtr &item : items)
        addNewMusic(item->categoryId, item->fileId, item->id, item->path, item->title, item->duration);
    refrehHeadeLabels();
}

void PlaylistWd::refrehHeadeLabels()
{
    m_countLabel->setText(tr("%1 songs in the playlist").arg(m_list->count()));
    m_clearBtn->setEnabled(m_list->count() > 0);
}

void PlaylistWd::refreshRowTxt()
{
    for (int row = 0; row < m_list->count(); ++row) {
        if (auto *rowWidget = qobject_cast<PlaylistItemWd *>(m_list->itemWidget(m_list->item(row))))
            rowWidget->refreshRowTxt(row + 1);
    }
}

void PlaylistWd::addNewMusic(int third, int fileId, int entryId, const QString &, const QString &title,
                             const QString &duration)
{
    auto *item = new QListWidgetItem(m_list);
    item->setSizeHint(QSize(0, kRowHeight));
    auto *row = new PlaylistItemWd(entryId, item, nullptr);
    row->setFileId(fileId);
    row->setThird(third);
    row->setTitle(title);
    row->setDuration(duration);
    m_list->setItemWidget(item, row);
    connect(this, &PlaylistWd::currentItemStateChanged, row, &PlaylistItemWd::onCurrentItemStateChanged);
    refrehHeadeLabels();
}

void PlaylistWd::onMediaStateChanged(int fileId, Playlist::PlaylistState state)
{
    emit currentItemStateChanged(fileId, state == Playlist::PlayingState);
}

void PlaylistWd::onAddMusic(int, int playlistId)
{
    if (const PlaylistItemPtr item = Playlist::Instance()->getPlaylistItem(playlistId))
        addNewMusic(item->categoryId, item->fileId, item->id, item->path, item->title, item->duration);
    refrehHeadeLabels();
}

void PlaylistWd::onRefreshMusics(int categoryId)
{
    m_list->clear();
    refreshPlaylists(categoryId);
}

void PlaylistWd::onRemoveMusic(int fileId)
{
    onRemoveMusics({fileId});
}

void PlaylistWd::onRemoveMusics(const QVector<int> &fileIds)
{
    const QSet<int> leaving(fileIds.begin(), fileIds.end());
    for (int row = 0; row < m_list->count();) {
        QListWidgetItem *item = m_list->item(row);
        auto *rowWidget = qobject_cast<PlaylistItemWd *>(m_list->itemWidget(item));
        if (rowWidget && leaving.contains(rowWidget->fileId())) {
            delete m_list->takeItem(row);
            continue;
        }
        ++row;
    }
    if (m_list->count() == 0)
        emit Playlist::Instance()->sShowPlayer(false);
    refrehHeadeLabels();
}
