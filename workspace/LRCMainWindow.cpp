#include "workspace/LRCMainWindow.h"

#include "core/GAnalytics.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "data/LibraryItem.h"
#include "engine/DataManage.h"
#include "engine/Playlist.h"
#include "lyrics/AudioFileParseWork.h"
#include "lyrics/AudioFileUtils.h"
#include "lyrics/ID3Config.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Info.h"
#include "lyrics/LyricsRecorder.h"
#include "lyrics/RecordLyrics.h"
#include "mainwindow/MainWindow.h"
#include "widgets/ArrowWidget.h"
#include "widgets/CustomShadowEffect.h"
#include "widgets/DialogPlacement.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/FolderChooser.h"
#include "widgets/MessageDialog.h"
#include "workspace/AddFileDialog.h"
#include "workspace/AddFileMenu.h"
#include "workspace/GuidWd.h"
#include "workspace/ID3HowToUse.h"
#include "workspace/MakeLrcWd.h"
#include "workspace/SearchWd.h"
#include "workspace/StartWd.h"
#include "workspace/StateItemWidget.h"
#include "workspace/TableWidget.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/PlaylistWd.h"
#include "workspace/player/VolumeWd.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// How long Play waits for the library's insert worker to store a new row
// before the play queue reads it back.
const int kLibraryRowWaitMs = 2000;
// The play queue's category.
const int kPlayQueueCategory = 1;
// How long the window's end waits for an import under way to stop.
const int kImportEndMs = 5000;

// The body of the import log of these files (id, path); any thread.
QByteArray importLogBody(const QJsonObject &head, const QVector<QPair<int, QString>> &files)
{
    QList<QMap<QString, QVariant>> log;
    for (const auto &[id, path] : files) {
        const QFileInfo info(path);
        QMap<QString, QVariant> entry;
        entry.insert(QStringLiteral("id"), id);
        entry.insert(QStringLiteral("file_name"), path);
        entry.insert(QStringLiteral("file_format"), info.suffix().toLower());
        entry.insert(QStringLiteral("file_size"), qint64(info.size()));
        log << entry;
    }
    return LyricsRecorder::importLogBody(head, log);
}

const char *const kUnsavedText = QT_TRANSLATE_NOOP("LRCMainWindow",
                                                   "You have unsaved changes. Do you want\nto save before exiting?");

// A layout of the form: spacing 0, no margins.
template <typename Layout>
Layout *tight(Layout *layout, const char *name)
{
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QVBoxLayout *vbox(QWidget *owner, const char *name)
{
    return tight(new QVBoxLayout(owner), name);
}

QHBoxLayout *hbox(QWidget *owner, const char *name)
{
    return tight(new QHBoxLayout(owner), name);
}

QWidget *named(QWidget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QPushButton *tabButton(QWidget *parent, const char *name, const QString &icon)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setCheckable(true);
    button->setFixedHeight(30);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    QIcon pictures;
    pictures.addFile(QStringLiteral(":/image/songvane/homeTab/%1.png").arg(icon), QSize(), QIcon::Normal, QIcon::Off);
    pictures.addFile(QStringLiteral(":/image/songvane/homeTab/%1_h.png").arg(icon), QSize(), QIcon::Normal, QIcon::On);
    pictures.addFile(QStringLiteral(":/image/songvane/homeTab/%1_h.png").arg(icon), QSize(), QIcon::Active, QIcon::Off);
    button->setIcon(pictures);
    return button;
}
} // namespace

LRCMainWindow::LRCMainWindow(QWidget *parent)
    : QWidget(parent)
{
    registerID3InfoMetaType();
    buildForm();

    setAcceptDrops(true);
    m_autoMatchBtn->setEnabled(false);
    m_saveBtn->hide();

    m_volumeWd = new VolumeWd(this);
    m_volumeWd->hide();
    m_playlistWd = new PlaylistWd(this);
    m_playlistWd->hide();
    CustomShadowEffect::showShadow(m_playlistWd);

    QTimer::singleShot(0, this, [this]() {
        ID3DataManage::instance()->initID3();
        setSongTotal();
        m_rightWd->setMyEnabled(false);
    });

    initConnect();
    m_homeBtn->click();
}

LRCMainWindow::~LRCMainWindow()
{
    // Destroyed while shown as a window of its own, ~QWidget takes the focus
    // from the player bar's play-queue button once this window is a bare
    // QWidget: the bar's report of it must not reach a slot of this class.
    m_playWd->disconnect(this);
    // An import under way ends with the window; the records it sent that
    // the window has not taken are freed, not left in the event queue.
    m_ending = true;
    if (!AudioFileParseWork::endAll(kImportEndMs))
        qWarning() << "[LRCMainWindow] an import did not end in time";
    QCoreApplication::sendPostedEvents(&m_importRecords, QEvent::MetaCall);
    ID3DataManage::instance()->clearAll();
    const QString covers =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/snapshot/");
    QDir folder(covers);
    if (folder.exists() && !folder.removeRecursively())
        qWarning() << "[LRCMainWindow] could not remove" << covers;
}

void LRCMainWindow::buildForm()
{
    setObjectName(QStringLiteral("LRCMainWindow"));
    resize(1273, 676);
    setMinimumSize(1184, 676);

    QHBoxLayout *horizontalLayout = hbox(this, "horizontalLayout");

    QWidget *mainWd = named(new QWidget(this), "mainWd");
    mainWd->setMinimumHeight(676);
    QVBoxLayout *verticalLayout3 = vbox(mainWd, "verticalLayout_3");

    QWidget *widget = named(new QWidget(mainWd), "widget");
    widget->setMinimumSize(937, 612);
    widget->setStyleSheet(QStringLiteral("QWidget#widget{\nbackground:white;\n}"));
    QHBoxLayout *horizontalLayout2 = hbox(widget, "horizontalLayout_2");

    // Tab column.
    m_tabWd = named(new QWidget(widget), "tabWd");
    m_tabWd->setFixedWidth(160);
    m_tabWd->setFocusPolicy(Qt::ClickFocus);
    m_tabWd->setAttribute(Qt::WA_StyledBackground, true);
    m_tabWd->setStyleSheet(QStringLiteral(
        "QWidget#tabWd{background:#F1F4F8;border-right:1px solid #E0E1E2;}"
        "QPushButton{background:transparent;border:none;border-radius:0px;padding-left:12px;padding-right:12px;"
        "color:#5C5C5C;font-weight:400;font-size:14px;line-height:22px;text-align:left;}"
        "QPushButton:hover,QPushButton:checked{color:white;background:#53AAFF;}"));
    QVBoxLayout *verticalLayout4 = vbox(m_tabWd, "verticalLayout_4");
    verticalLayout4->setSpacing(12);
    verticalLayout4->setContentsMargins(0, 16, 0, 0);
    m_homeBtn = tabButton(m_tabWd, "homeBtn", QStringLiteral("home"));
    m_matchBtn = tabButton(m_tabWd, "matchBtn", QStringLiteral("match"));
    m_searchBtn = tabButton(m_tabWd, "searchBtn", QStringLiteral("search"));
    m_buttonGroup = new QButtonGroup(this);
    m_buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    m_buttonGroup->setExclusive(true);
    for (QPushButton *button : {m_homeBtn, m_matchBtn, m_searchBtn}) {
        m_buttonGroup->addButton(button);
        verticalLayout4->addWidget(button);
    }
    verticalLayout4->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout2->addWidget(m_tabWd);

    // Title band and pages.
    QWidget *leftWd = named(new QWidget(widget), "leftWd");
    leftWd->setStyleSheet(QStringLiteral("QWidget #totalWd,#widget_6{\nbackground:rgba(83, 170, 255, 0.1);\n}"));
    QVBoxLayout *verticalLayout = vbox(leftWd, "verticalLayout");

    m_titleWd = named(new QWidget(leftWd), "titleWd");
    m_titleWd->setMinimumHeight(120);
    m_titleWd->setFocusPolicy(Qt::ClickFocus);
    QHBoxLayout *horizontalLayout3 = hbox(m_titleWd, "horizontalLayout_3");

    QWidget *addFileWd = named(new QWidget(m_titleWd), "addFileWd");
    addFileWd->setFixedWidth(159);
    addFileWd->setCursor(Qt::PointingHandCursor);
    m_addFileBtn = new QPushButton(addFileWd);
    m_addFileBtn->setObjectName(QStringLiteral("addFileBtn"));
    m_addFileBtn->setGeometry(35, 29, 62, 62);
    m_addFileBtn->setStyleSheet(QStringLiteral("border:none;"));
    m_addFileBtn->setIcon(QIcon(QStringLiteral(":/image/tagsmith/upload_1.png")));
    m_addFileBtn->setIconSize(QSize(62, 62));
    m_addFileBtn->setCursor(Qt::PointingHandCursor);
    m_menuBtn = new QPushButton(addFileWd);
    m_menuBtn->setObjectName(QStringLiteral("menuBtn"));
    m_menuBtn->setGeometry(101, 52, 24, 24);
    m_menuBtn->setStyleSheet(QStringLiteral("border:none;"));
    m_menuBtn->setIcon(QIcon(QStringLiteral(":/image/tagsmith/arrow_down.png")));
    m_menuBtn->setIconSize(QSize(24, 24));
    m_menuBtn->setCursor(Qt::PointingHandCursor);
    horizontalLayout3->addWidget(addFileWd);

    QWidget *totalWd = named(new QWidget(m_titleWd), "totalWd");
    totalWd->setAttribute(Qt::WA_StyledBackground, true);
    m_fixiLabel = new QLabel(totalWd);
    m_fixiLabel->setObjectName(QStringLiteral("fixiLabel"));
    m_fixiLabel->setGeometry(30, 29, 411, 24);
    m_fixiLabel->setTextFormat(Qt::RichText);
    m_fixiLabel->setStyleSheet(QStringLiteral("font-size:16px;font-family:\"Open Sans\";color:rgba(16, 20, 23, 1);"));
    m_allSongLab = new QLabel(totalWd);
    m_allSongLab->setObjectName(QStringLiteral("allSongLab"));
    m_allSongLab->setGeometry(32, 69, 411, 16);
    m_allSongLab->setStyleSheet(QStringLiteral("font-size:14px;font-family:\"Open Sans\";color:rgba(92, 92, 92, 1);"));
    horizontalLayout3->addWidget(totalWd);

    m_widget6 = named(new QWidget(m_titleWd), "widget_6");
    m_widget6->setMaximumWidth(168);
    m_widget6->setAttribute(Qt::WA_StyledBackground, true);
    m_widget6->setStyleSheet(QStringLiteral(
        "QPushButton{background:rgba(28, 141, 252, 1);font-size:16px;border-radius:20px;color:white;border:none;}"
        "QPushButton:hover{background:rgba(28, 141, 252, 0.7);}"
        "QPushButton:disabled{background:rgba(28, 141, 252, 0.5);}"));
    QVBoxLayout *verticalLayout6 = vbox(m_widget6, "verticalLayout_6");
    verticalLayout6->setAlignment(Qt::AlignCenter);
    m_autoMatchBtn = new QPushButton(m_widget6);
    m_autoMatchBtn->setObjectName(QStringLiteral("autoMatchBtn"));
    m_autoMatchBtn->setFixedSize(128, 40);
    m_autoMatchBtn->setEnabled(false);
    m_autoMatchBtn->setCursor(Qt::PointingHandCursor);
    m_saveBtn = new QPushButton(m_widget6);
    m_saveBtn->setObjectName(QStringLiteral("saveBtn"));
    m_saveBtn->setFixedSize(128, 40);
    m_saveBtn->setCursor(Qt::PointingHandCursor);
    verticalLayout6->addWidget(m_autoMatchBtn);
    verticalLayout6->addWidget(m_saveBtn);
    horizontalLayout3->addWidget(m_widget6);
    verticalLayout->addWidget(m_titleWd);

    m_stackedWd = new QStackedWidget(leftWd);
    m_stackedWd->setObjectName(QStringLiteral("stackedWd"));

    m_pageLocal = named(new QWidget(m_stackedWd), "pageLocal");
    m_pageLocal->setAcceptDrops(true);
    QVBoxLayout *verticalLayout2 = vbox(m_pageLocal, "verticalLayout_2");
    QWidget *guidHolder = named(new QWidget(m_pageLocal), "guidWd");
    guidHolder->setAcceptDrops(true);
    guidHolder->setAttribute(Qt::WA_StyledBackground, true);
    guidHolder->setStyleSheet(QStringLiteral("QWidget#guidWd{\nbackground:#F1F4F8;\n}"));
    auto *gridLayout = new QGridLayout(guidHolder);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    m_guidWd = new GuidWd(guidHolder);
    m_guidWd->setObjectName(QStringLiteral("guid_wd"));
    m_guidWd->setFixedSize(724, 402);
    gridLayout->addItem(new QSpacerItem(20, 30, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    gridLayout->addItem(new QSpacerItem(24, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    gridLayout->addWidget(m_guidWd, 1, 1);
    gridLayout->addItem(new QSpacerItem(23, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    gridLayout->addItem(new QSpacerItem(20, 30, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);
    verticalLayout2->addWidget(guidHolder);
    m_stackedWd->addWidget(m_pageLocal);

    m_pageStart = named(new QWidget(m_stackedWd), "pageStart");
    m_startWd = new StartWd(m_pageStart);
    m_startWd->setObjectName(QStringLiteral("startWd"));
    vbox(m_pageStart, "verticalLayout_5")->addWidget(m_startWd);
    m_stackedWd->addWidget(m_pageStart);

    m_pageSearch = named(new QWidget(m_stackedWd), "pageSearch");
    m_searchWd = new SearchWd(m_pageSearch);
    m_searchWd->setObjectName(QStringLiteral("searchWd"));
    vbox(m_pageSearch, "verticalLayout_7")->addWidget(m_searchWd);
    m_stackedWd->addWidget(m_pageSearch);

    m_pageTableWidget = named(new QWidget(m_stackedWd), "pageTableWidget");
    m_tableWidget = new TableWidget(m_pageTableWidget);
    m_tableWidget->setObjectName(QStringLiteral("tableWidget"));
    m_tableWidget->setFocusPolicy(Qt::ClickFocus);
    vbox(m_pageTableWidget, "verticalLayout_8")->addWidget(m_tableWidget);
    m_stackedWd->addWidget(m_pageTableWidget);

    verticalLayout->addWidget(m_stackedWd);
    horizontalLayout2->addWidget(leftWd);
    verticalLayout3->addWidget(widget);

    m_playWd = new PlayerWidget(mainWd);
    m_playWd->setObjectName(QStringLiteral("playWd"));
    m_playWd->setMinimumSize(937, 64);
    verticalLayout3->addWidget(m_playWd);
    horizontalLayout->addWidget(mainWd);

    m_rightWd = new MakeLrcWd(this);
    m_rightWd->setObjectName(QStringLiteral("rightWd"));
    m_rightWd->setFixedWidth(323);
    m_rightWd->setMinimumHeight(676);
    m_rightWd->setFocusPolicy(Qt::ClickFocus);
    horizontalLayout->addWidget(m_rightWd);

    m_stackedWd->setCurrentIndex(0);
    retranslateForm();
}

void LRCMainWindow::retranslateForm()
{
    setWindowTitle(tr("ToolMainWindow"));
    m_homeBtn->setText(tr("Home"));
    m_matchBtn->setText(tr("Lyrics Match"));
    m_searchBtn->setText(tr("Lyrics Search"));
    m_fixiLabel->setText(tr("0 Files Without Lyrics."));
    m_allSongLab->setText(tr("0 Songs    0 Finished    0 Failed"));
    m_autoMatchBtn->setText(tr("Auto Match"));
    m_saveBtn->setText(tr("Done"));
    m_addFileBtn->setText(QString());
    m_menuBtn->setText(QString());
}

void LRCMainWindow::initConnect()
{
    connect(m_homeBtn, &QPushButton::clicked, this, &LRCMainWindow::onHomeBtnClicked);
    connect(m_searchBtn, &QPushButton::clicked, this, &LRCMainWindow::onSearchBtnClicked);
    connect(m_matchBtn, &QPushButton::clicked, this, &LRCMainWindow::onMatchBtnClicked);
    connect(m_startWd, &StartWd::sSearchClicked, this, [this]() {
        m_searchBtn->setChecked(true);
        onSearchBtnClicked(false);
    });
    connect(m_startWd, &StartWd::sMatchClicked, this, [this]() {
        m_matchBtn->setChecked(true);
        onMatchBtnClicked(false);
    });
    connect(m_guidWd, &GuidWd::sAddFiles, this, &LRCMainWindow::onAddFileClicked);
    connect(m_guidWd, &GuidWd::sFileDropped, this, &LRCMainWindow::onFileDropped);
    connect(m_guidWd, &GuidWd::sShowHowToUse, this, &LRCMainWindow::onShowHowToUse);
    connect(m_addFileBtn, &QPushButton::clicked, this, &LRCMainWindow::onAddFileClicked);
    connect(m_menuBtn, &QPushButton::clicked, this, &LRCMainWindow::onPopupMenuAddFile);
    connect(m_autoMatchBtn, &QPushButton::clicked, this, &LRCMainWindow::onAutoMatchClicked);
    connect(m_saveBtn, &QPushButton::clicked, this, &LRCMainWindow::onSaveClicked);
    connect(m_tableWidget, &TableWidget::selectItem, this, &LRCMainWindow::onSelectTableItem);
    connect(m_tableWidget, &TableWidget::sDoubleClickedItem, this, &LRCMainWindow::onDoubleClickedTableItem);
    connect(m_tableWidget, &TableWidget::sAddPlayList, this, &LRCMainWindow::onAddPlayList);
    connect(m_tableWidget, &TableWidget::songCountChange, this, &LRCMainWindow::onSongCountChange);
    connect(m_tableWidget, &TableWidget::sFileDropped, this, &LRCMainWindow::onFileDropped);
    connect(m_rightWd, &MakeLrcWd::sSearchSongArt, this, [this](QString keywords, int id) {
        m_searchBtn->click();
        m_searchWd->onSearchSongArt(keywords, id);
    });
    connect(m_rightWd, &MakeLrcWd::sMatchID3, this, &LRCMainWindow::onMatchID3);
    connect(m_searchWd, &SearchWd::sLoadingShow, this, [this](bool show) { m_tabWd->setEnabled(!show); });
    connect(m_searchWd, &SearchWd::sSearchKeyword, this, &LRCMainWindow::sSearchKeyword);
    connect(m_playWd, &PlayerWidget::playlistShow, this, &LRCMainWindow::onPlaylistShow);
    connect(m_playWd, &PlayerWidget::playlistHide, this, &LRCMainWindow::onPlaylistHide);
    connect(m_playWd, &PlayerWidget::sVoiceCtrlClicked, this, &LRCMainWindow::onVoiceCtrlClicked);
    connect(m_volumeWd, &VolumeWd::changeCurrentVolume, m_playWd, &PlayerWidget::onChangeCurrentVolume);
    connect(m_playWd, &PlayerWidget::notifyHistoryVolume, m_volumeWd, &VolumeWd::onNotifyHistoryVolume);
    connect(Playlist::Instance(), &Playlist::sShowPlayer, this, [this](bool) { m_playWd->setSnapshot(QPixmap(QString())); });
    connect(Playlist::Instance(), &Playlist::sAlreadyInPlaylist, this, [this](int) {
        if (isVisible())
            AutoCloseMessageBox::show(tr("This song is already in your playlist."),
                                      QRect(mapToGlobal(QPoint(0, 0)), size()), this, 0, 0, false, true);
    });

    ID3DataManage *store = ID3DataManage::instance();
    connect(store, &ID3DataManage::sWriteID3Finish, this, &LRCMainWindow::onID3WriteResult, Qt::QueuedConnection);
    // Emitted in this thread as a write is queued: its row turns "Matching"
    // at once, and the counters no longer count it finished.
    connect(store, &ID3DataManage::sWriteQueued, this, &LRCMainWindow::onID3WriteQueued);
    // Both reports are handled from the event loop, never inside the store's
    // code. The match report's record is the match task's own copy, which
    // the task frees with a deferred deletion; a deferred deletion flushed
    // before the queued report would leave it dangling, so the record is
    // copied as it is reported and the copy travels instead.
    connect(store, &ID3DataManage::sSearchID3Finish, this, [this](ID3Info *id3, int ret) {
        if (!id3)
            return;
        const ID3Info report = *id3;
        QMetaObject::invokeMethod(
            this,
            [this, report, ret]() {
                ID3Info copy = report;
                onID3SearchResult(&copy, ret);
            },
            Qt::QueuedConnection);
    });
}

void LRCMainWindow::setBtnSate(LRCMainWindow::STATE state)
{
    // A match starting anew settles the pair by its own reports.
    if (state == BtnMatching)
        m_settleAfterWrites = SettleNone;
    switch (state) {
    case BtnWaitMatch:
    case BtnNothing:
        m_autoMatchBtn->setText(tr("Auto Match"));
        m_autoMatchBtn->setEnabled(state == BtnWaitMatch);
        m_autoMatchBtn->show();
        m_saveBtn->hide();
        break;
    case BtnMatching:
        m_autoMatchBtn->setText(tr("Matching"));
        m_autoMatchBtn->setEnabled(false);
        m_autoMatchBtn->show();
        m_saveBtn->hide();
        break;
    case BtnAllDone:
    case BtnDoneAcked:
        m_autoMatchBtn->hide();
        m_saveBtn->setText(tr("Done"));
        m_saveBtn->setEnabled(state == BtnAllDone);
        m_saveBtn->show();
        break;
    }
    m_state = state;
}

int LRCMainWindow::setSongTotal()
{
    return refreshSongTotal().missing;
}

LRCMainWindow::SongCounts LRCMainWindow::refreshSongTotal()
{
    SongCounts counts;
    ID3DataManage::instance()->getSongTotal(counts.total, counts.missing, counts.matched, counts.failed);
    const QString songs = counts.total < 2 ? tr("%1 Song    %2 Finished    %3 Failed")
                                           : tr("%1 Songs    %2 Finished    %3 Failed");
    m_allSongLab->setText(songs.arg(counts.total).arg(counts.matched).arg(counts.failed));
    const QString number = QStringLiteral("<span style='color:#1C8DFC;'>%1</span>").arg(counts.missing);
    const QString without = counts.missing < 2 ? tr("%1 File Without Lyrics.") : tr("%1 Files Without Lyrics.");
    m_fixiLabel->setText(without.arg(number));
    return counts;
}

void LRCMainWindow::showSaveTip()
{
    if (m_stackedWd->currentWidget() != m_pageTableWidget)
        return;
    if (!m_saveTip)
        m_saveTip = new ArrowWidget(this);
    m_saveTip->setRadius(4);
    m_saveTip->setDerection(ArrowWidget::top);
    m_saveTip->setTriangleInfo(9, 4);
    m_saveTip->setTextStyle(QStringLiteral("font-size: 12px;color:white;"));
    m_saveTip->setText(tr("All lyrics have been successfully matched\nand saved to your local files."));
    m_saveTip->setStartPos(122);
    m_saveTip->setContentsMargins(8, 0, 8, 8);
    const QPoint corner = m_widget6->mapTo(this, QPoint(0, 0));
    m_saveTip->move(corner + QPoint(-60, 73));
    m_saveTip->adjustSize();
    m_saveTip->setShowState(true);
    m_saveTip->setVisible(true);
    m_saveTip->raise();
}

void LRCMainWindow::clearTableWidget()
{
    m_curID3 = nullptr;
    m_tableWidget->clearTabel();
    ID3DataManage::instance()->clearAll();
    setSongTotal();
    setBtnSate(BtnWaitMatch);
    m_stackedWd->setCurrentWidget(m_pageTableWidget);
}

void LRCMainWindow::setWdOpacity(QWidget *widget, double opacity)
{
    if (!widget)
        return;
    widget->setWindowOpacity(opacity);
    for (QObject *child : widget->children()) {
        if (auto *childWidget = qobject_cast<QWidget *>(child))
            setWdOpacity(childWidget, opacity);
    }
}

// ---------------------------------------------------------------- tabs

void LRCMainWindow::onHomeBtnClicked()
{
    m_titleWd->hide();
    m_rightWd->hide();
    m_playWd->hide();
    if (m_saveTip)
        m_saveTip->hide();
    m_stackedWd->setCurrentWidget(m_pageStart);
}

void LRCMainWindow::onSearchBtnClicked(bool checked)
{
    m_titleWd->hide();
    m_rightWd->hide();
    m_playWd->hide();
    if (m_saveTip)
        m_saveTip->hide();
    m_stackedWd->setCurrentWidget(m_pageSearch);
    GAnalytics::instance()->sendEvent(checked ? QStringLiteral("home_lyrics_search_sidebar")
                                              : QStringLiteral("home_lyrics_search"));
}

void LRCMainWindow::onMatchBtnClicked(bool checked)
{
    m_titleWd->show();
    m_rightWd->show();
    if (m_tableWidget->tableCount() > 0) {
        m_stackedWd->setCurrentWidget(m_pageTableWidget);
        m_playWd->show();
    } else {
        m_stackedWd->setCurrentWidget(m_pageLocal);
        m_playWd->hide();
    }
    GAnalytics::instance()->sendEvent(checked ? QStringLiteral("home_lyrics_match_sidebar")
                                              : QStringLiteral("home_lyrics_match"));
}

// ---------------------------------------------------------------- current file

void LRCMainWindow::onSelectTableItem(ID3Info *id3)
{
    if (m_curID3 && m_curID3 == id3)
        return;
    if (m_curID3 && m_rightWd->getIsChange()) {
        // The question is about the file shown now and the text the user
        // typed, whatever arrives while it is open.
        ID3Info *asked = m_curID3;
        const QString lyrics = m_rightWd->getLyrics();
        if (ask(tr(kUnsavedText), tr("Yes"), QStringLiteral("Cancel")))
            queueEditorSave(asked, lyrics);
    }
    m_curID3 = id3;
    m_rightWd->setMyEnabled(true);
    m_rightWd->setID3Info(id3);
    m_rightWd->showLrcText();
}

void LRCMainWindow::onSongCountChange(int id)
{
    if (id == -1)
        m_curID3 = nullptr;
    if (ID3Info *record = ID3DataManage::instance()->getID3Item(id))
        onSelectTableItem(record);
    if (id == -1) {
        m_stackedWd->setCurrentWidget(m_pageLocal);
        m_rightWd->clearLyrics();
        m_rightWd->setMyEnabled(false);
        m_rightWd->setID3Info(nullptr);
        if (m_saveTip)
            m_saveTip->hide();
        setBtnSate(BtnNothing);
        resetPlayerArea();
    }
    setSongTotal();
}

void LRCMainWindow::resetPlayerArea()
{
    m_playlistWd->onClearBtnClicked();
    m_playWd->setSnapshot(QPixmap(QString()));
    m_playWd->hide();
}

void LRCMainWindow::onPlaylistShow()
{
    m_playlistWd->setVisible(true);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int d = screen && width() == screen->geometry().width() ? 0 : -20;
    m_playlistWd->move(width() - m_playlistWd->width() + d, height() - m_playlistWd->height() + d - 60);
    m_playlistWd->raise();
}

void LRCMainWindow::onPlaylistHide()
{
    m_playlistWd->hide();
}

void LRCMainWindow::onVoiceCtrlClicked()
{
    m_volumeWd->show();
    m_volumeWd->setFocus(Qt::OtherFocusReason);
    const QPoint pos = m_playWd->getVoiceGlobalPos();
    m_volumeWd->move(pos.x() - m_volumeWd->width() / 2, pos.y() - m_volumeWd->height());
    m_volumeWd->setFocus(Qt::OtherFocusReason);
}

void LRCMainWindow::onShowHowToUse()
{
    QWidget *owner = g_mainWindow ? g_mainWindow : window();
    // Placed over its owner, on the owner's screen, as it is made.
    ID3HowToUse guide(owner);
    guide.exec();
}

// ---------------------------------------------------------------- questions and notices

bool LRCMainWindow::ask(const QString &text, const QString &confirm, const QString &second,
                        const QString &objectName)
{
    ++m_questionDepth;
    const bool yes = MessageDialog::information(text, confirm, this, 0, objectName, second, false);
    --m_questionDepth;
    return yes;
}

void LRCMainWindow::queueEditorSave(ID3Info *id3, const QString &lyrics)
{
    storeEditedLyrics(*id3, lyrics);
    id3->state = id3->hasLyrics() ? StateMatched : StateMissing;
    id3->searchKind = SearchKindEditorSave;
    ID3DataManage::instance()->writeID3Info(id3);
}

void LRCMainWindow::showFailedToast(const QString &text)
{
    AutoCloseFailedBox::show(text, QRect(mapToGlobal(QPoint(0, 0)), size()), this, false);
}

void LRCMainWindow::showSuccessToast(const QString &text)
{
    AutoCloseMessageBox::show(text, QRect(mapToGlobal(QPoint(0, 0)), size()), this, 0, 0, false, false);
}

// ---------------------------------------------------------------- adding files

void LRCMainWindow::onAddFileClicked()
{
    const QStringList files = FolderChooser::getOpenFileNames(this, tr("Select files"),
                                                              ID3Config::instance()->lastAddFileDir(),
                                                              id3::audio_filter(id3::audio_suffix_list()));
    if (files.isEmpty())
        return;
    ID3Config::instance()->setLastAddFileDir(QFileInfo(files.first()).absolutePath());
    doAddFileAsync(files, false);
}

void LRCMainWindow::onAddFolderClicked()
{
    const QString folder = FolderChooser::getExistingDirectory(this, QString(), ID3Config::instance()->lastAddFileDir());
    if (folder.isEmpty())
        return;
    ID3Config::instance()->setLastAddFileDir(folder);
    doAddFileAsync(QStringList{folder}, true);
}

void LRCMainWindow::onFileDropped(QDropEvent *event)
{
    if (!event || !event->mimeData())
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    QStringList paths;
    for (const QUrl &url : urls)
        paths << url.toLocalFile();
    doAddFileAsync(paths, true);
}

void LRCMainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void LRCMainWindow::dropEvent(QDropEvent *event)
{
    onFileDropped(event);
}

void LRCMainWindow::onPopupMenuAddFile()
{
    auto *menu = new AddFileMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's card 25 pixels below the button, reaching 20 pixels
    // further left than half its width; the shadow's margin, where there
    // is one, around it.
    const QPoint corner = m_menuBtn->mapToGlobal(m_menuBtn->rect().bottomLeft());
    const QRect card = menu->frameGeometry();
    menu->move(QPoint(corner.x() - card.width() / 2 - 20, corner.y() + 25) - (card.topLeft() - menu->pos()));
    menu->show();
    menu->setFocus(Qt::OtherFocusReason);
    connect(menu, &AddFileMenu::sMenuAddFile, this, &LRCMainWindow::onAddFileClicked);
    connect(menu, &AddFileMenu::sMenuAddFolder, this, &LRCMainWindow::onAddFolderClicked);
}

void LRCMainWindow::doAddFileAsync(const QStringList &paths, bool recursive)
{
    if (m_state == BtnMatching
        && !ask(tr("Your file is still matching. Upload new filesanyway?"), tr("Yes"), QStringLiteral("Cancel")))
        return;
    if (m_rightWd->getIsChange()) {
        if (ask(tr("You have unsaved changes. Do you want to save before uploading?"), tr("Yes"), tr("Cancel"))) {
            m_rightWd->startSaveLrc();
            for (int i = 0; i < 100; ++i) {
                QThread::msleep(10);
                QCoreApplication::processEvents();
            }
        }
    }
    GAnalytics::instance()->sendEvent(QStringLiteral("file_import"));
    m_importCount = 0;
    if (m_addFileDialog)
        m_addFileDialog->deleteLater();

    auto *dialog = new AddFileDialog(this);
    m_addFileDialog = dialog;
    // Over the workspace, 24 pixels above its middle, on its screen.
    keepOverArea(dialog, [this] { return QRect(mapToGlobal(QPoint(0, -24)), size()); });

    auto *work = new AudioFileParseWork;
    connect(dialog, &AddFileDialog::stop, work, &AudioFileParseWork::stop, Qt::DirectConnection);
    connect(work, &AudioFileParseWork::sFileAllCount, dialog, &AddFileDialog::onFilesFound, Qt::QueuedConnection);
    // The window alone takes each record: it shows it on the dialog first and
    // may then free it (beyond the store's limit), so the dialog never reads
    // a record through a second queued delivery.
    connect(work, &AudioFileParseWork::sFileAdded, &m_importRecords, [this](ID3Info *id3) {
        if (m_ending)
            delete id3;
        else
            onFileAdded(id3);
    }, Qt::QueuedConnection);
    connect(work, &AudioFileParseWork::sFinish, this, &LRCMainWindow::onAddFilesFinish, Qt::QueuedConnection);
    connect(work, &AudioFileParseWork::sFinish, dialog, &QDialog::accept, Qt::QueuedConnection);
    connect(work, &AudioFileParseWork::sStopped, this, &LRCMainWindow::onAddFilesStopped, Qt::QueuedConnection);
    work->setDir(paths, recursive);
    AudioFileParseWork::start(work);
    dialog->exec();
}

void LRCMainWindow::onFileAdded(ID3Info *id3)
{
    if (!id3)
        return;
    if (m_addFileDialog)
        m_addFileDialog->onFileAdded(id3);
    if (m_importCount == 0) {
        m_curID3 = nullptr;
        m_tableWidget->clearTabel();
        // The writes of the earlier list go on to their end; their reports
        // find no record.
        ID3DataManage::instance()->clearAll();
        m_settleAfterWrites = SettleNone;
        setSongTotal();
        setBtnSate(BtnWaitMatch);
        m_stackedWd->setCurrentWidget(m_pageTableWidget);
        resetPlayerArea();
    }
    m_stackedWd->setCurrentWidget(m_pageTableWidget);
    ID3DataManage *store = ID3DataManage::instance();
    m_tableWidget->addItemWidget(id3);
    // A record the full store did not take is nobody's.
    if (store->getID3Item(id3->id) != id3)
        delete id3;
    ++m_importCount;
}

void LRCMainWindow::showImportedRows()
{
    m_tableWidget->addAllItemWidget();
    const int missing = setSongTotal();
    m_autoMatchBtn->setEnabled(missing > 0);
    m_tableWidget->selectItemIndex(0);
}

void LRCMainWindow::onAddFilesFinish()
{
    if (m_importCount == 0) {
        showFailedToast(tr("The format is not supported."));
        return;
    }
    showImportedRows();

    // The import log looks at every file: it is put together on a pool
    // thread, from the ids and paths as they are now.
    QVector<QPair<int, QString>> files;
    const QMap<int, ID3Info *> records = ID3DataManage::instance()->getID3Map();
    files.reserve(records.size());
    for (const ID3Info *record : records)
        files.append({record->id, record->path});
    LyricsRecorder *recorder = LyricsRecorder::Instance();
    const QJsonObject head = recorder->importLogHead();
    auto *watcher = new QFutureWatcher<QByteArray>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher]() {
        LyricsRecorder::Instance()->postImportLog(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([files, head]() { return importLogBody(head, files); }));
}

void LRCMainWindow::onAddFilesStopped()
{
    // The records received before the stop are in the store: show them, so
    // that nothing is matched or written that the user never saw. No import
    // log is sent for a stopped import.
    if (m_importCount == 0)
        return;
    showImportedRows();
}

// ---------------------------------------------------------------- matching and writing

void LRCMainWindow::onAutoMatchClicked()
{
    setBtnSate(BtnMatching);
    m_tableWidget->loadingAllID3();
    ID3DataManage::instance()->searchAllSongID3();
    GAnalytics::instance()->sendEvent(QStringLiteral("lyrics_auto_match_start"));
}

void LRCMainWindow::onID3SearchResult(ID3Info *id3, int ret)
{
    if (!id3)
        return;
    ID3DataManage *store = ID3DataManage::instance();
    ID3Info *record = store->getID3Item(id3->id);
    if (!record)
        return;
    const int reportKind = id3->searchKind;
    record->path = id3->path;
    record->localCover = id3->localCover;
    record->artist = id3->artist;
    record->album = id3->album;
    record->genre = id3->genre;
    record->date = id3->date;
    record->trackMin = id3->trackMin;
    record->trackMax = id3->trackMax;
    record->result = id3->result;
    record->state = id3->state;
    // Where an earlier write kept the lyrics says nothing of this match's.
    record->lyricsKept = -1;
    // The lyrics path is not the match's to change: the record keeps the
    // lyric file its writes recorded, also one recorded while this match ran.
    record->plainLyrics = id3->plainLyrics;
    record->syncedLyrics = id3->syncedLyrics;
    record->srtLyrics = id3->srtLyrics;
    record->titleFromTag = id3->titleFromTag;
    record->retryFlag = id3->retryFlag;

    // While a question about the shown file is open the editor keeps what
    // the user is asked about.
    if (m_curID3 && m_curID3->id == record->id && m_questionDepth == 0) {
        m_curID3 = nullptr;
        onSelectTableItem(record);
    }

    if (reportKind == SearchKindSingleMatch && ret == -1) {
        m_tableWidget->updateItemWidget(record, false);
        // One pass over the store per report: the counters, and whether any
        // file still waits for its match (none missing).
        const SongCounts counts = refreshSongTotal();
        showFailedToast(record->result == ResultNoMatch ? tr("No matching results found.") : tr("Match failed."));
        if (counts.missing == 0)
            settleButtons(counts, false);
        return;
    }
    // Either way the row and the counters are refreshed once: by the queued
    // write (onID3WriteQueued), or by the report of the write that is not
    // made.
    if (record->result == ResultFound) {
        GAnalytics::instance()->sendEvent(QStringLiteral("lyrics_auto_match_success"));
        store->writeID3Info(record);
    } else {
        GAnalytics::instance()->sendEvent(QStringLiteral("lyrics_auto_match_failed"));
        onID3WriteResult(record->id, -1);
    }
}

void LRCMainWindow::onID3WriteQueued(int id)
{
    ID3Info *record = ID3DataManage::instance()->getID3Item(id);
    if (!record)
        return;
    m_tableWidget->updateItemWidget(record, false);
    refreshSongTotal();
}

bool LRCMainWindow::isWorking() const
{
    return m_state == BtnMatching || ID3DataManage::instance()->pendingWrites() > 0;
}

void LRCMainWindow::settleButtons(const SongCounts &counts, bool tip)
{
    // "Done" says the lyrics are in the files: while a write is on its way
    // the pair stays as it is, and the last write's report settles it.
    if (ID3DataManage::instance()->pendingWrites() > 0) {
        if (m_settleAfterWrites != SettleWithTip)
            m_settleAfterWrites = tip ? SettleWithTip : SettleWithoutTip;
        return;
    }
    m_settleAfterWrites = SettleNone;
    setBtnSate(counts.total != counts.failed ? BtnAllDone : BtnWaitMatch);
    if (!tip)
        return;
    // The tip says every file was matched and saved: never beside a
    // failure, not even one reported after the tip came up.
    if (counts.failed == 0)
        showSaveTip();
    else if (m_saveTip)
        m_saveTip->hide();
}

void LRCMainWindow::afterWriteReport()
{
    if (ID3DataManage::instance()->pendingWrites() > 0)
        return;
    if (m_settleAfterWrites != SettleNone) {
        const bool tip = m_settleAfterWrites == SettleWithTip;
        m_settleAfterWrites = SettleNone;
        const SongCounts counts = refreshSongTotal();
        if (counts.missing == 0)
            settleButtons(counts, tip);
    }
}

void LRCMainWindow::onID3WriteResult(int id, int ret, int kept)
{
    ID3DataManage *store = ID3DataManage::instance();
    ID3Info *record = store->getID3Item(id);
    if (!record) {
        // A write of a record cleared or removed meanwhile: it was one of
        // those the pair waited for.
        afterWriteReport();
        return;
    }

    if (record->searchKind == SearchKindMatchAfterWrite) {
        record->searchKind = SearchKindNone;
        record->result = ResultNone;
        record->state = ::StateMatching;
        m_tableWidget->updateItemWidget(record, false);
        setBtnSate(BtnMatching);
        const int recordId = record->id;
        QTimer::singleShot(50, this, [recordId]() {
            ID3DataManage *store = ID3DataManage::instance();
            ID3Info *again = store->getID3Item(recordId);
            if (!again)
                return;
            again->searchKind = SearchKindSingleMatch;
            again->retryFlag = true;
            store->searchID3(again, false);
        });
        return;
    }

    // Tags written with the lyrics kept in no place (the settings keep
    // them in none for this song) are no save of the lyrics: the row says
    // so, and which setting keeps them, as the editor does.
    record->lyricsKept = ret != -1 ? kept : -1;
    const bool notSaved = ret != -1 && lyricsKeptNowhere(kept);
    if (notSaved)
        record->state = StateFailed;
    else if (ret != -1)
        record->state = StateWritten;
    else if (record->state == StateMatched && record->searchKind != SearchKindEditorSave)
        // The lyrics found are not in the file (it could not be written):
        // the row offers its retry instead of showing the song matched.
        record->state = StateFailed;
    m_tableWidget->updateItemWidget(record, false);
    const SongCounts counts = refreshSongTotal();
    const int missing = counts.missing;

    if (record->searchKind == SearchKindEditorSave) {
        record->searchKind = SearchKindNone;
        if (m_closeAfterSave) {
            if (ret == -1 || notSaved) {
                // The edits are not in the file: stay open so they are not lost.
                m_closeAfterSave = false;
                showFailedToast(notSaved ? StateItemWidget::notSavedText(kept) : tr("Save failed."));
                afterWriteReport();
                return;
            }
            m_closeSaveWritten = true;
            if (g_mainWindow)
                g_mainWindow->close();
            // Should the window stay (hidden to the tray), a later close asks
            // afresh.
            m_closeAfterSave = false;
            m_closeSaveWritten = false;
            return;
        }
        if (m_state == BtnWaitMatch || m_state == BtnNothing)
            setBtnSate(missing > 0 ? BtnWaitMatch : BtnNothing);
        // The toast says what the files hold: a save that wrote nothing
        // says so, its edit kept in the record to be saved again.
        if (notSaved)
            showFailedToast(StateItemWidget::notSavedText(kept));
        else if (ret != -1)
            showSuccessToast(tr("Saved successfully."));
        else
            showFailedToast(tr("Save failed."));
        afterWriteReport();
        return;
    }

    if (missing == 0)
        settleButtons(counts, true);
    afterWriteReport();
}

void LRCMainWindow::onMatchID3(const QString &artist, const QString &title)
{
    if (!m_curID3)
        return;
    m_curID3->title = title;
    m_curID3->artist = artist;
    m_curID3->searchKind = SearchKindMatchAfterWrite;
    ID3DataManage::instance()->writeID3Info(m_curID3);
}

void LRCMainWindow::onSaveClicked()
{
    setBtnSate(BtnDoneAcked);
}

void LRCMainWindow::onEditWdSaveBtnClicked()
{
    if (m_curID3)
        queueEditorSave(m_curID3, m_rightWd->getLyrics());
}

// ---------------------------------------------------------------- play

void LRCMainWindow::onDoubleClickedTableItem(ID3Info *id3)
{
    playOrQueue(id3, true);
}

void LRCMainWindow::onAddPlayList(ID3Info *id3)
{
    playOrQueue(id3, false);
}

void LRCMainWindow::playOrQueue(ID3Info *id3, bool play)
{
    if (!id3)
        return;
    m_playWd->show();
    LibraryItemPtr row = Database::Instance()->libraryGetBySourceUrl(id3->path);
    if (!row) {
        // The song is filed for the play queue, not as a download.
        row = DataManage::Instance(nullptr)->insertPlayedLocalSong(id3->localCover, id3->title, id3->duration,
                                                                   id3->path);
        if (!row)
            return;
        // The play queue reads the row back from the database: its row (and
        // those queued before it) is waited for, not rows queued later.
        if (!Database::Instance()->waitForRow(row->fileId, kLibraryRowWaitMs))
            qWarning() << "[LRCMainWindow] library row" << row->fileId << "not stored in time";
    }
    row->setNotNewFile();
    DataManage::Instance(nullptr)->changeFileState(row->fileId, FILE_STATE_SEEN);
    if (row->isMusic()) {
        if (play)
            Playlist::Instance()->playMusic(row->fileId, kPlayQueueCategory);
        else
            Playlist::Instance()->addMusic(row->fileId, kPlayQueueCategory);
    }
    if (play)
        onSelectTableItem(id3);
}

// ---------------------------------------------------------------- closing

int LRCMainWindow::closeByUnsave()
{
    // A close asked again while the save chosen before quitting is on its
    // way waits for it without a question: quitting now would drop the
    // queued write with the match store. Once written, the window closes.
    // Leaving the edits is no answer about other lyrics on their way into
    // their files: while writes wait, the match's own question follows.
    const int exitNow = ID3DataManage::instance()->pendingWrites() > 0 ? 0 : 1;
    if (m_closeAfterSave)
        return m_closeSaveWritten ? exitNow : 2;
    if (!m_rightWd->getIsChange())
        return 0;
    if (!ask(tr(kUnsavedText), tr("Yes"), tr("Exit Program")))
        return exitNow;
    m_closeAfterSave = true;
    m_rightWd->reStartSaveLrc();
    return 2;
}

int LRCMainWindow::closeByMatching()
{
    // Quitting cancels the writes not yet begun (the match store's
    // stopThreads): lyrics found, or saved, that are not in their files yet.
    if (!isWorking())
        return 0;
    // The question stays up until the user answers it, also when the match
    // and the writes end meanwhile, and the answer given is the one acted
    // on: "Yes" quits (with whatever has landed on disk by then), "Cancel"
    // keeps the window without asking anything more.
    const bool yes = ask(tr("Your file is being matched. Exit now?"), tr("Yes"), QStringLiteral("Cancel"),
                         QString::fromLatin1(kMatchingQuestionName));
    return yes ? 1 : 2;
}
