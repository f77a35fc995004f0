/*
 * Builds and drives a results header with four stacked pages: buildForm makes the widget tree
 * once, switchPage picks the page, and resizeHeight pins the widget's height to match. Tab presses
 * come in through button groups, read properties stored on the pressed button and leave as
 * signals, on the shared Search object for keyword tabs or as sChannelSearchTypeChange with a link
 * rewritten from m_searchUrl. Pictures make a round trip: an update method sets a placeholder,
 * requestThumbnail returns an id kept per face, and onUpdateImage fills the face whose id matches.
 * buildForm has to run before the methods that touch widgets, because they use the pointers it
 * fills without checking them.
 */
#include "search/page/SearchTitlesWd.h"

#include "core/AppInfo.h"
#include "core/Formatting.h"
#include "core/GAnalytics.h"
#include "core/InitSkin.h"
#include "core/SouceInfo.h"
#include "core/SystemHelpers.h"
#include "engine/Search.h"
#include "widgets/OutsideText.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char kHeaderBackground[] = "rgba(234, 239, 243, 1)";
const char kPillBackground[] = "rgba(241, 244, 248, 1)";
const char kAccent[] = "rgba(28, 141, 252, 1)";

const char kDownloadButtonStyle[] =
    "QPushButton{font-size: 14px; font-weight: 460; color: #FFFFFF; border: none; border-radius: 6px;"
    " background: rgba(28, 141, 252, 1);}"
    "QPushButton:hover{background: rgba(28, 141, 252, 0.7);}"
    "QPushButton:disabled{background: rgba(28, 141, 252, 0.3);}";

// Every tab of the header, keyword, channel and account alike: a pill that
// turns accent blue when checked.
const char kTabStyle[] =
    "QPushButton{font-size: 14px; font-weight: 460; color: rgba(92, 92, 92, 1); background: transparent;"
    " border: none; border-radius: 15px; padding: 0 6px;}"
    "QPushButton:hover{color: rgba(28, 141, 252, 1);}"
    "QPushButton:checked{color: #FFFFFF; background: rgba(28, 141, 252, 1);}";

const char kFilterTextStyle[] =
    "font-family: Poppins;\nfont-size: 14px;\nfont-weight: 400;\ncolor:rgba(92, 92, 92, 1);\n\n";
const char kTitleStyle[] = "font-size: 24px; font-weight: 460; color: #000000;";
const char kCountStyle[] = "font-size: 16px; font-weight: 400; color: rgba(121, 121, 121, 1);";

// Width limit given to the eliding of titles. It is below the 441 of the title label's geometry,
// so an elided title fits inside its label.
const int kTitleElideWidth = 390;

// The marker the search controller appends to some links, in the order it
// is taken out.
const char *const kSearchMarkers[] = {"/&corvantissearch=1", "/&CorvantisSearch=1", "&corvantissearch=1",
                                      "&CorvantisSearch=1"};

// Takes the marker out wherever it stands in the link. The spellings with a leading slash are
// tried first, so the slash goes with the marker: "name/&corvantissearch=1" becomes "name". With
// the short spellings first, "name/" would be left. The match is case-sensitive, so a spelling
// outside the list stays in the link.
QString withoutSearchMarkers(QString url)
{
    for (const char *marker : kSearchMarkers)
        url.remove(QLatin1String(marker), Qt::CaseSensitive);
    return url;
}

// The height is fixed at 34 while the width only has a minimum, so a longer translated label can
// widen the button but not make the row taller.
QPushButton *downloadButton(QWidget *parent, const char *name, int minimumWidth)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(minimumWidth, 34);
    button->setFixedHeight(34);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QLatin1String(kDownloadButtonStyle));
    return button;
}

// Makes one checkable tab for the channel or account row. Exclusivity does not come from here: the
// constructor adds the tabs to a button group for that.
QPushButton *tabButton(QWidget *parent, const char *name, const char *text, const char *key)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QLatin1String(kTabStyle));
    // The tab words are the sites' own and stay as they are in every
    // language.
    button->setText(QLatin1String(text));
    // The click handlers read this property back to choose the link segment, so a key has to match
    // the strings compared in channelTabUrl or accountTabUrl.
    button->setProperty("key", QLatin1String(key));
    return button;
}

// The colour rule is tied to the object name, so child widgets do not inherit the background. The
// name must therefore be unique among the box's descendants and valid as a style sheet id.
QWidget *styledBox(QWidget *parent, const char *name, const QString &background)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QLatin1String(name));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("QWidget#%1{\nbackground: %2;\n}").arg(QLatin1String(name), background));
    return box;
}

// Passes half the width to rounded_pixmap: 100 for a picture 200 wide, which is the radius of a
// full circle when the picture is square. A null picture gives a null pixmap, which onUpdateImage
// takes as a reason to keep what the label shows.
QPixmap roundAvatar(const QPixmap &picture)
{
    if (picture.isNull())
        return QPixmap();
    return rounded_pixmap(picture, picture.width() / 2);
}

} // namespace

SearchTitlesWd::SearchTitlesWd(QWidget *parent)
    : QWidget(parent)
{
    // Has to come first: the lines below use the widgets and tab arrays that it creates.
    buildForm();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    m_playlistThumbnailId = -1;
    m_channelAvatarId = -1;
    m_accountAvatarId = -1;
    setMouseTracking(true);

    // Hover and press on the pill are handled in eventFilter, because the pill is a plain QWidget
    // without signals for them.
    m_filterBtn->installEventFilter(this);
    m_filterBtn->setCursor(Qt::PointingHandCursor);
    m_filterBtn->setAttribute(Qt::WA_StyledBackground);
    // Scoped to the pill, so that its icon box does not paint a square of
    // the same colour over the round end.
    m_filterBtn->setStyleSheet(QStringLiteral("QWidget#filter_btn{background:%1;border-radius:15px;}")
                                   .arg(QLatin1String(kPillBackground)));
    m_filterIcon->setScaledContents(true);
    m_playlistAvatar->setScaledContents(true);
    m_channelAvatar->setScaledContents(true);
    // With the icon and the word transparent to the mouse, the pointer stays on the pill itself,
    // the one object that eventFilter reacts to.
    m_filterIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_filterText->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_channelGroup = new QButtonGroup(this);
    m_channelGroup->setExclusive(true);
    for (QPushButton *tab : m_channelTabs)
        m_channelGroup->addButton(tab);
    // buttonPressed fires when the mouse button goes down, so the new search link is sent out
    // before the release that completes a click.
    connect(m_channelGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonPressed), this,
            &SearchTitlesWd::onChannelSearchTypeClicked);
    m_accountGroup = new QButtonGroup(this);
    m_accountGroup->setExclusive(true);
    for (QPushButton *tab : m_accountTabs)
        m_accountGroup->addButton(tab);
    connect(m_accountGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonPressed), this,
            &SearchTitlesWd::onAccountSearchTypeClicked);

    // The height of the normal face follows m_showVideoFilter, not the row's visibility, so the
    // two are set together before resizeHeight. The header starts at 60 high.
    m_videoFilterWd->hide();
    m_showVideoFilter = false;
    m_pageType = NORMAL_PAGE;
    resizeHeight();

    // The keyword page sends false with sShowBatchList; the playlist, channel and account buttons
    // below send true.
    connect(m_normalBatchDown, &QPushButton::clicked, this, [this] {
        emit sShowBatchList(false);
        GAnalytics::instance()->sendEvent(QStringLiteral("dl_batch_button_normal"));
    });
    connect(m_playlistBatchDown, &QPushButton::clicked, this, [this] {
        emit sShowBatchList(true);
        GAnalytics::instance()->sendEvent(QStringLiteral("dl_batch_button_playlist"));
    });
    connect(m_channelBatchDown, &QPushButton::clicked, this, [this] {
        emit sShowBatchList(true);
        GAnalytics::instance()->sendEvent(QStringLiteral("dl_batch_button_channel"));
    });
    connect(m_accountBatchDown, &QPushButton::clicked, this, [this] {
        emit sShowBatchList(true);
        GAnalytics::instance()->sendEvent(QStringLiteral("dl_batch_button_account"));
    });
    // The picture signal is connected when a picture is first asked for
    // (requestThumbnail).
    connect(Search::Instance(), &Search::sChangeSearchType, this, &SearchTitlesWd::onSearchTypeChange);
}

// ---------------------------------------------------------------------------
// The form

void SearchTitlesWd::buildForm()
{
    setObjectName(QStringLiteral("SearchTitlesWd"));
    resize(917, 442);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stack_widget"));
    layout->addWidget(m_stack);

    // Pages are added in the order of SEACH_PAGE_TYPE, because switchPage uses the enum value as
    // the stack index. Adding or moving a page means changing both together.
    m_stack->addWidget(buildNormalPage());

    QWidget *playlistPage = buildListPage("playlist_seach_page", "playlist", true, 410);
    m_stack->addWidget(playlistPage);

    QWidget *channelPage = buildListPage("channel_seach_page", "channel", false, 492);
    // The page layout holds the info box at index 0 and a stretch at index 1. Inserting at 1 puts
    // the tabs right under the info box and pushes the stretch below them. The insertion also
    // moves the tabs from this widget to the page as their parent.
    qobject_cast<QVBoxLayout *>(channelPage->layout())->insertWidget(1, buildChannelTabs());
    m_stack->addWidget(channelPage);

    QWidget *accountPage = buildListPage("account_search_page", "account", false, 492);
    qobject_cast<QVBoxLayout *>(accountPage->layout())->insertWidget(1, buildAccountTabs());
    m_stack->addWidget(accountPage);

    m_stack->setCurrentIndex(0);
    // Sets the button and filter texts, which the build methods leave empty, so it has to follow
    // the creation of all the pages.
    retranslateUi();
}

QWidget *SearchTitlesWd::buildNormalPage()
{
    auto *page = new QWidget(m_stack);
    page->setObjectName(QStringLiteral("normal_seach_page"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setSpacing(0);
    pageLayout->setContentsMargins(0, 0, 0, 0);

    QWidget *tabsRow = styledBox(page, "normal_tabs_wd", QLatin1String(kHeaderBackground));
    tabsRow->setFixedHeight(60);
    auto *rowLayout = new QHBoxLayout(tabsRow);
    rowLayout->setContentsMargins(24, 0, 40, 0);
    // Starts without a layout. createKeywordSearchTabs gives it one and replaces that layout on
    // each rebuild.
    m_tabsWd = new QWidget(tabsRow);
    m_tabsWd->setObjectName(QStringLiteral("tabs_wd"));
    m_tabsWd->setMinimumWidth(500);
    rowLayout->addWidget(m_tabsWd);
    rowLayout->addStretch(1);
    m_normalBatchDown = downloadButton(tabsRow, "normal_batch_down", 137);
    rowLayout->addWidget(m_normalBatchDown);
    pageLayout->addWidget(tabsRow);

    m_videoFilterWd = styledBox(page, "normalVideoFilterWd", QStringLiteral("#fff"));
    m_videoFilterWd->setFixedHeight(50);
    m_filterBtn = new QWidget(m_videoFilterWd);
    m_filterBtn->setObjectName(QStringLiteral("filter_btn"));
    // The filter row has no layout, so the pill is placed by hand: from 16 to 46 in a row 50 high.
    m_filterBtn->setGeometry(24, 16, 98, 30);
    m_filterBtn->setMinimumSize(98, 30);
    m_filterBtn->setFixedHeight(30);
    auto *pillLayout = new QHBoxLayout(m_filterBtn);
    // The pill grows with a longer word for "Filters" once its font is
    // known.
    pillLayout->setSizeConstraint(QLayout::SetMinimumSize);
    pillLayout->setSpacing(0);
    pillLayout->setContentsMargins(0, 0, 0, 0);
    pillLayout->addSpacing(5);
    m_filterText = new QLabel(m_filterBtn);
    m_filterText->setObjectName(QStringLiteral("normal_filter_text"));
    m_filterText->setStyleSheet(QLatin1String(kFilterTextStyle));
    pillLayout->addWidget(m_filterText);
    pillLayout->addSpacing(10);
    // The icon sits in the middle of the pill's height.
    m_filterIcon = new QLabel(m_filterBtn);
    m_filterIcon->setObjectName(QStringLiteral("filterIcon"));
    m_filterIcon->setFixedSize(20, 20);
    m_filterIcon->setPixmap(QPixmap(QStringLiteral(":/image/filter_n.png")));
    pillLayout->addWidget(m_filterIcon, 0, Qt::AlignVCenter);
    pillLayout->addSpacing(5);
    pageLayout->addWidget(m_videoFilterWd);
    pageLayout->addStretch(1);
    return page;
}

// Builds the shared shape of the playlist, channel and account pages. The prefix does two jobs: it
// forms the object names and it decides which member pointers receive the widgets.
QWidget *SearchTitlesWd::buildListPage(const char *pageName, const char *prefix, bool isPlaylist, int boxWidth)
{
    const QString name = QLatin1String(prefix);
    auto *page = new QWidget(m_stack);
    page->setObjectName(QLatin1String(pageName));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setSpacing(0);
    pageLayout->setContentsMargins(0, 0, 0, 0);

    // Kept in a local variable because styledBox takes a bare char pointer, which must stay valid
    // for the whole call.
    const QByteArray infoName = (name + QStringLiteral("_info_wd")).toLatin1();
    QWidget *info = styledBox(page, infoName.constData(), QLatin1String(kHeaderBackground));
    info->setMinimumHeight(122);
    auto *infoLayout = new QHBoxLayout(info);
    infoLayout->setSpacing(0);
    infoLayout->setContentsMargins(30, 0, 40, 0);

    auto *avatar = new QLabel(info);
    avatar->setObjectName(name + QStringLiteral("_avatar"));
    // The playlist picture is 180 x 100, the size of the canvas that playlistThumbnail paints. The
    // other faces use a square of 80 with a radius of 40, a full circle.
    if (isPlaylist) {
        avatar->setFixedSize(180, 100);
        avatar->setStyleSheet(QStringLiteral("\nborder-radius:4px;"));
    } else {
        avatar->setFixedSize(80, 80);
        avatar->setStyleSheet(QStringLiteral("border-radius:40px;"));
    }
    infoLayout->addWidget(avatar);
    infoLayout->addSpacing(16);

    auto *texts = new QWidget(info);
    texts->setObjectName(name + QStringLiteral("_text_wd"));
    texts->setMinimumWidth(boxWidth);
    auto *title = new QLabel(texts);
    title->setObjectName(name + QStringLiteral("_title_text"));
    // The labels sit at fixed places in a box without a layout. The title spans 20 to 51 and the
    // count 77 to 93, both inside the page's minimum info height of 122.
    title->setGeometry(0, 20, 441, 31);
    title->setStyleSheet(QLatin1String(kTitleStyle));
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *count = new QLabel(texts);
    count->setObjectName(name + QStringLiteral("_video_cnt"));
    count->setGeometry(0, 77, 181, 16);
    count->setStyleSheet(QLatin1String(kCountStyle));
    infoLayout->addWidget(texts);
    infoLayout->addStretch(1);

    const QByteArray buttonName = (name + QStringLiteral("_batch_down")).toLatin1();
    QPushButton *button = downloadButton(info, buttonName.constData(), 159);
    infoLayout->addWidget(button);
    pageLayout->addWidget(info);
    pageLayout->addStretch(1);

    // These pointers are the link to the update methods, setBatchDownBtnEnable and onUpdateImage.
    // A prefix other than "playlist" or "channel" fills the account members, so a further page
    // kind needs its own branch here.
    if (name == QLatin1String("playlist")) {
        m_playlistAvatar = avatar;
        m_playlistTitle = title;
        m_playlistCount = count;
        m_playlistBatchDown = button;
    } else if (name == QLatin1String("channel")) {
        m_channelAvatar = avatar;
        m_channelTitle = title;
        m_channelCount = count;
        m_channelBatchDown = button;
    } else {
        m_accountAvatar = avatar;
        m_accountTitle = title;
        m_accountCount = count;
        m_accountBatchDown = button;
    }
    return page;
}

// The tabs are placed by hand with gaps of 16: 30 + 75 + 16 = 121 for the second and 121 + 60 + 16
// = 197 for the third. A change of one width shifts the ones after it. No tab is checked here;
// that is left to a press or to switchChannelTabIndex.
QWidget *SearchTitlesWd::buildChannelTabs()
{
    QWidget *tabs = styledBox(this, "channelTabWd", QStringLiteral("#fff"));
    tabs->setMinimumHeight(46);
    m_channelTabs[0] = tabButton(tabs, "channel_video_btn", "Videos", "yt_channel_videos");
    m_channelTabs[0]->setGeometry(30, 16, 75, 30);
    m_channelTabs[1] = tabButton(tabs, "channel_short_btn", "Shorts", "yt_channel_shorts");
    m_channelTabs[1]->setGeometry(121, 16, 60, 30);
    m_channelTabs[2] = tabButton(tabs, "channel_live_btn", "Live", "yt_channel_streams");
    m_channelTabs[2]->setGeometry(197, 16, 43, 30);
    return tabs;
}

// Unlike the channel tabs, these are placed by a layout, so the first and third may grow past
// their minimum width. The first tab starts checked. The order in the array is the index that
// switchAccountTabIndex takes.
QWidget *SearchTitlesWd::buildAccountTabs()
{
    QWidget *tabs = styledBox(this, "accountTabWd", QStringLiteral("#fff"));
    tabs->setMinimumHeight(46);
    auto *layout = new QHBoxLayout(tabs);
    layout->setSpacing(16);
    layout->setContentsMargins(30, 16, 9, 0);
    m_accountTabs[0] = tabButton(tabs, "account_videos_btn", "Videos", "tiktok_account_videos");
    m_accountTabs[0]->setMinimumSize(64, 30);
    m_accountTabs[0]->setChecked(true);
    m_accountTabs[1] = tabButton(tabs, "account_liked_btn", "Liked", "tiktok_account_liked");
    m_accountTabs[1]->setFixedSize(60, 30);
    m_accountTabs[2] = tabButton(tabs, "account_favorites_btn", "Favorites", "tiktok_account_favorites");
    m_accountTabs[2]->setMinimumSize(80, 30);
    for (QPushButton *tab : m_accountTabs)
        layout->addWidget(tab);
    layout->addStretch(1);
    return tabs;
}

// Runs once at the end of buildForm and again on each language change. It sets the playlist button
// back to its default wording, so a text given through setPlaylistBtnText lasts until the next
// language change.
void SearchTitlesWd::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("SearchTitlesWd", "SearchFilterWd"));
    m_normalBatchDown->setText(QCoreApplication::translate("SearchTitlesWd", "Bulk Download"));
    m_filterText->setText(QCoreApplication::translate("SearchTitlesWd", "Filters"));
    m_playlistBatchDown->setText(QCoreApplication::translate("SearchTitlesWd", "Download Playlist"));
    m_channelBatchDown->setText(QCoreApplication::translate("SearchTitlesWd", "Download Channel"));
    m_accountBatchDown->setText(QCoreApplication::translate("SearchTitlesWd", "Download Account"));
    m_filterIcon->setText(QString());
    m_channelAvatar->setText(QString());
    m_accountAvatar->setText(QString());
}

// ---------------------------------------------------------------------------
// Faces and height

void SearchTitlesWd::switchPage(SEACH_PAGE_TYPE page)
{
    // The page type is stored before resizeHeight, which reads it to choose the height.
    m_pageType = page;
    m_stack->setCurrentIndex(page);
    resizeHeight();
}

void SearchTitlesWd::showVideoFilter(bool show)
{
    m_showVideoFilter = show;
    m_videoFilterWd->setVisible(show);
    resizeHeight();
}

bool SearchTitlesWd::isShowVideoFilter() const
{
    // isHidden tells whether the row itself was hidden, so the answer holds even while the header
    // or its page is not on screen. isVisible would then be false for a row that is switched on.
    return !m_videoFilterWd->isHidden();
}

void SearchTitlesWd::resizeHeight()
{
    int height = 110;
    switch (m_pageType) {
    case CHANNEL_PAGE:
    case ACCOUNT_PAGE:
        // The info box of 122 plus the tab row of 46.
        height = 168;
        break;
    case NORMAL_PAGE:
        // The tab row takes 60. The filter row adds 50, and the last 10 of the 120 go to the
        // stretch under it.
        height = m_showVideoFilter ? 120 : 60;
        break;
    case PLAYLIST_PAGE:
        height = 122;
        break;
    }
    setFixedHeight(height);
}

// Hides the buttons, not their container, whose minimum width of 500 still holds its place in the
// row. Before the first createKeywordSearchTabs there is no group and nothing happens.
void SearchTitlesWd::showTabs(bool show)
{
    if (!m_keywordGroup)
        return;
    for (QAbstractButton *tab : m_keywordGroup->buttons())
        tab->setVisible(show);
}

// The page is named by the caller and need not be the one on show, so a button can be prepared
// before its face appears.
void SearchTitlesWd::setBatchDownBtnEnable(SEACH_PAGE_TYPE page, bool enable)
{
    switch (page) {
    case NORMAL_PAGE:
        m_normalBatchDown->setEnabled(enable);
        break;
    case PLAYLIST_PAGE:
        m_playlistBatchDown->setEnabled(enable);
        break;
    case CHANNEL_PAGE:
        m_channelBatchDown->setEnabled(enable);
        break;
    case ACCOUNT_PAGE:
        m_accountBatchDown->setEnabled(enable);
        break;
    }
}

void SearchTitlesWd::setPlaylistBtnText(QString text)
{
    m_playlistBatchDown->setText(text);
}

void SearchTitlesWd::setSearchUrl(QString url)
{
    // Stored as given. The tab handlers work on copies and do not write their result back, so each
    // press starts again from the link set here.
    m_searchUrl = url;
}

// ---------------------------------------------------------------------------
// Keyword tabs

void SearchTitlesWd::deleteAllWdByLayout(QWidget *widget)
{
    // Empties the widget and removes its layout as well, since a QWidget accepts a new layout only
    // once the old one is gone. A null widget or one without a layout is left alone.
    QLayout *layout = widget ? widget->layout() : nullptr;
    if (!layout)
        return;
    // takeAt(0) shifts the remaining items down, so the loop ends when it returns null. The
    // stretch has no widget, and just its item is deleted.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *child = item->widget()) {
            layout->removeWidget(child);
            delete child;
        }
        delete item;
    }
    delete layout;
}

void SearchTitlesWd::createKeywordSearchTabs(int searchSiteType)
{
    // The group does not own its buttons. It is released later by the event loop, while the
    // buttons are deleted with the old layout further down.
    if (m_keywordGroup)
        m_keywordGroup->deleteLater();
    // Made before the early return below, so m_keywordGroup points to a live group, if an empty
    // one, and not to the one about to be deleted.
    m_keywordGroup = new QButtonGroup(m_tabsWd);
    m_keywordGroup->setExclusive(true);
    connect(m_keywordGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonPressed), this,
            &SearchTitlesWd::onSearchTypeClicked);

    // That brand searches without keyword tabs.
    if (AppInfo::Instance()->appName() == QLatin1String("Nuvotta"))
        return;

    // Starts empty and is handed to the lookup together with the site. What it holds afterwards
    // names the tab to check.
    QString checkedKey;
    const QList<QPair<QString, QString>> tabs = SouceInfo::instance()->getKeywordSearchMap(searchSiteType, checkedKey);

    // The old buttons are deleted at once here, so a pointer to a keyword tab must not be kept
    // across a rebuild.
    deleteAllWdByLayout(m_tabsWd);
    auto *layout = new QHBoxLayout(m_tabsWd);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // In each pair, first is the search type used for matching and signalling, and second is the
    // text on the button. Comparisons go by first, so the shown text can differ from it.
    for (const QPair<QString, QString> &tab : tabs) {
        auto *button = new QPushButton(m_tabsWd);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(QLatin1String(kTabStyle));
        button->setText(tab.second);
        button->setMinimumSize(76, 30);
        button->setProperty("key", QStringLiteral("tabs"));
        // These two properties are the button's identity: onSearchTypeClicked sends them out and
        // onSearchTypeChange looks for them.
        button->setProperty("searchSiteType", searchSiteType);
        button->setProperty("searchType", tab.first);
        // A configuration that marks no tab checks none, not one without a key.
        button->setChecked(!checkedKey.isEmpty() && tab.first == checkedKey);
        button->show();
        m_keywordGroup->addButton(button);
        layout->addWidget(button);
    }
    layout->addStretch(1);
}

void SearchTitlesWd::onSearchTypeClicked(QAbstractButton *btn)
{
    if (!btn)
        return;
    const int siteType = btn->property("searchSiteType").toInt();
    const QString searchType = btn->property("searchType").toString();
    // The filter row belongs to one combination, YouTube with the type "Videos". A press on
    // another tab hides it and brings the header back from 120 to 60.
    m_showVideoFilter = siteType == Search::SiteYouTube && searchType == QLatin1String("Videos");
    m_videoFilterWd->setVisible(m_showVideoFilter);
    resizeHeight();
    // Emitted on the shared Search object, not on this header, so each connected header hears it,
    // this one included. It comes back here through onSearchTypeChange.
    emit Search::Instance()->sChangeSearchType(siteType, searchType);
}

void SearchTitlesWd::onSearchTypeChange(int searchSiteType, QString searchType)
{
    if (!m_keywordGroup)
        return;
    // Site and type must both match, so a tab of another site with the same type word stays as it
    // is. setChecked does not raise buttonPressed, so the change is not sent out again. Without a
    // match the checked tab stays.
    for (QAbstractButton *tab : m_keywordGroup->buttons()) {
        if (tab->property("searchSiteType").toInt() == searchSiteType
            && tab->property("searchType").toString() == searchType)
            tab->setChecked(true);
    }
}

// ---------------------------------------------------------------------------
// Channel and account tabs

QString SearchTitlesWd::channelTabUrl(const QString &url, const QString &key)
{
    // Example with the shorts key: "name/videos" loses "videos" and then the slash, leaving
    // "name", and ends as "name/shorts". The marker goes first, because otherwise the last segment
    // would not equal "videos".
    QString link = withoutSearchMarkers(url);
    // Without a slash, lastIndexOf gives -1 and mid(0) returns the whole link, so the comparison
    // still works.
    const QString last = link.mid(link.lastIndexOf(QLatin1Char('/')) + 1);
    if (last == QLatin1String("videos") || last == QLatin1String("shorts") || last == QLatin1String("streams"))
        link.chop(last.size());
    // Removes the slash left by the cut, or one the link already ended with, so that the segment
    // added below does not follow a double slash.
    if (link.endsWith(QLatin1Char('/')))
        link.chop(1);
    // A key that is neither videos nor shorts falls through to "/streams".
    if (key == QLatin1String("yt_channel_videos"))
        link += QStringLiteral("/videos");
    else if (key == QLatin1String("yt_channel_shorts"))
        link += QStringLiteral("/shorts");
    else
        link += QStringLiteral("/streams");
    return link;
}

QString SearchTitlesWd::accountTabUrl(const QString &url, const QString &key)
{
    // Static, so the pattern is built once and shared by later calls.
    static const QRegularExpression tabSegment(QStringLiteral("(/videos|/like|/favorites)"));
    QString link = withoutSearchMarkers(url);
    // Removes each match, not just a trailing one, because "?lang" may follow the segment. With
    // the videos key, "name/like?lang=en" becomes "name?lang=en" and then "name/videos?lang=en".
    link.remove(tabSegment);
    if (link.endsWith(QLatin1Char('/')))
        link.chop(1);
    if (key == QLatin1String("tiktok_account_videos"))
        return modifyUrl(link, QStringLiteral("/videos"));
    if (key == QLatin1String("tiktok_account_liked"))
        return modifyUrl(link, QStringLiteral("/like"));
    return modifyUrl(link, QStringLiteral("/favorites"));
}

QString SearchTitlesWd::modifyUrl(QString url, QString segment)
{
    // The segment has to stand in the path. Appended after "?lang=en" it would become part of the
    // language value.
    const int language = url.indexOf(QLatin1String("?lang"), 0, Qt::CaseSensitive);
    if (language >= 0)
        return url.insert(language, segment);
    return url + segment;
}

void SearchTitlesWd::onChannelSearchTypeClicked(QAbstractButton *btn)
{
    if (!btn)
        return;
    const QString key = btn->property("key").toString();
    emit sChannelSearchTypeChange(key, channelTabUrl(m_searchUrl, key));
}

void SearchTitlesWd::onAccountSearchTypeClicked(QAbstractButton *btn)
{
    if (!btn)
        return;
    // The group's signal comes on the press, before a release would check the button, so the tab
    // is checked by a timer 100 ms later. With btn as the timer's context, the call is dropped if
    // the button is deleted first.
    QTimer::singleShot(100, btn, [btn] { btn->setChecked(true); });
    const QString key = btn->property("key").toString();
    emit sChannelSearchTypeChange(key, accountTabUrl(m_searchUrl, key));
}

// Marks a tab without starting a search: setChecked does not raise buttonPressed, so no
// sChannelSearchTypeChange goes out. The exclusive group unchecks the previous tab.
void SearchTitlesWd::switchChannelTabIndex(int index)
{
    if (index >= 0 && index < 3)
        m_channelTabs[index]->setChecked(true);
}

void SearchTitlesWd::switchAccountTabIndex(int index)
{
    if (index >= 0 && index < 3)
        m_accountTabs[index]->setChecked(true);
}

// ---------------------------------------------------------------------------
// Playlist, channel and account faces

int SearchTitlesWd::requestThumbnail(const QString &url)
{
    Search *search = Search::Instance();
    // Runs on each request, and UniqueConnection keeps it to one connection. Without it
    // onUpdateImage would run once per earlier request for each picture.
    connect(search, &Search::sUpdateImage, this, &SearchTitlesWd::onUpdateImage, Qt::UniqueConnection);
    // The caller has to store the returned id in the field of its face, because onUpdateImage
    // recognises a picture by nothing else.
    return search->downloadThumbnail(url);
}

void SearchTitlesWd::updatePlaylistInfo(bool isPlaylist, QString title, QString coverUrl, QString videoCount)
{
    QLabel *titleLabel = isPlaylist ? m_playlistTitle : m_channelTitle;
    QLabel *countLabel = isPlaylist ? m_playlistCount : m_channelCount;
    // The placeholder goes in before the request, so the previous list's picture does not stay up
    // while the new one loads. An empty coverUrl starts no request.
    if (isPlaylist) {
        m_playlistAvatar->setPixmap(QPixmap(QStringLiteral(":/image/downloading_picture.png")));
    } else {
        m_channelAvatar->setPixmap(roundAvatar(QPixmap(QStringLiteral(":/image/channel_background.png"))));
    }
    OutsideText::setLabel(titleLabel, format_middle_elide_text(title, titleLabel->font(), kTitleElideWidth));
    // The label may hold a shortened title, so the tooltip carries the full one.
    titleLabel->setToolTip(OutsideText::styledToolTip(title));
    countLabel->setText(videoCount + tr("  videos"));
    // A later list with a count shows the label again.
    countLabel->setVisible(!videoCount.isEmpty());
    if (!coverUrl.isEmpty()) {
        if (isPlaylist)
            m_playlistThumbnailId = requestThumbnail(coverUrl);
        else
            m_channelAvatarId = requestThumbnail(coverUrl);
    }
}

void SearchTitlesWd::updateAccountInfo(QString title, QString coverUrl, QString videoCount)
{
    m_accountAvatar->setScaledContents(true);
    m_accountAvatar->setPixmap(roundAvatar(QPixmap(QStringLiteral(":/image/channel_background.png"))));
    OutsideText::setLabel(m_accountTitle, format_middle_elide_text(title, m_accountTitle->font(), kTitleElideWidth));
    m_accountTitle->setToolTip(OutsideText::styledToolTip(title));
    m_accountCount->setText(videoCount + tr("  videos"));
    if (!coverUrl.isEmpty())
        m_accountAvatarId = requestThumbnail(coverUrl);
}

void SearchTitlesWd::setDefaultPixmap()
{
    m_playlistAvatar->setPixmap(QPixmap());
    m_channelAvatar->setPixmap(QPixmap());
}

QImage SearchTitlesWd::playlistThumbnail(const QImage &image)
{
    if (image.isNull() || image.height() <= 0 || image.width() <= 0)
        return QImage();
    // The width comes from the picture's proportions at height 100. 480 x 360 gives 133 and is
    // drawn at x = 23, with bars at the sides. 2000 x 1000 gives 200 and x = -10, so 10 are cut
    // off at each side.
    const QImage scaled = image.scaledToHeight(100, Qt::SmoothTransformation);
    const int width = image.width() * 100 / image.height();
    QImage canvas(180, 100, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor(0xF5, 0xF6, 0xF7));
    QPainter painter(&canvas);
    painter.drawImage((180 - width) / 2, 0, scaled);
    // The painter has to finish before the canvas is returned, because it is still painting on
    // that image until then.
    painter.end();
    return canvas;
}

void SearchTitlesWd::onUpdateImage(int callbackId, QImage img)
{
    // Other receivers' pictures arrive through the same signal; -1 is no
    // request of ours.
    if (callbackId < 0 || img.isNull() || img.height() <= 0)
        return;
    // Each face keeps just its latest id, so the late picture of an earlier request matches
    // nothing and is dropped. If the conversion gives a null image, the label keeps its present
    // picture.
    if (callbackId == m_playlistThumbnailId) {
        const QImage canvas = playlistThumbnail(img);
        if (!canvas.isNull())
            m_playlistAvatar->setPixmap(QPixmap::fromImage(canvas));
    } else if (callbackId == m_channelAvatarId) {
        const QPixmap avatar = roundAvatar(QPixmap::fromImage(img));
        if (!avatar.isNull())
            m_channelAvatar->setPixmap(avatar);
    } else if (callbackId == m_accountAvatarId) {
        const QPixmap avatar = roundAvatar(QPixmap::fromImage(img));
        if (!avatar.isNull())
            m_accountAvatar->setPixmap(avatar);
    }
}

// ---------------------------------------------------------------------------
// Events

bool SearchTitlesWd::eventFilter(QObject *watched, QEvent *event)
{
    // The pill signals sShowFilterWd on entry and again on a press, so a receiver has to cope with
    // the signal while its panel is already open. Leaving restores the grey look and emits
    // sFilterLeave.
    if (watched == m_filterBtn) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            emit sShowFilterWd();
            break;
        case QEvent::Enter:
            m_filterText->setStyleSheet(QStringLiteral("font-size: 14px;font-weight: 400;color: %1;")
                                            .arg(QLatin1String(kAccent)));
            m_filterIcon->setPixmap(QPixmap(QStringLiteral(":/image/filter_h_%1.png").arg(brandKey())));
            emit sShowFilterWd();
            break;
        case QEvent::Leave:
            m_filterIcon->setPixmap(QPixmap(QStringLiteral(":/image/filter_n.png")));
            m_filterText->setStyleSheet(
                QStringLiteral("font-size: 14px;font-weight: 400;color:rgba(92, 92, 92, 1); "));
            emit sFilterLeave();
            break;
        default:
            break;
        }
    }
    // The event is passed on, not swallowed, so the pill still gets its normal handling after the
    // look has changed.
    return QWidget::eventFilter(watched, event);
}

void SearchTitlesWd::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

void SearchTitlesWd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The new texts must be in place first, since the calls below pass each button's current
        // text along with its base width.
        retranslateUi();
        reset_widget_width(m_normalBatchDown->text(), 125, m_normalBatchDown, 8);
        reset_widget_width(m_channelBatchDown->text(), 159, m_channelBatchDown, 8);
        reset_widget_width(m_playlistBatchDown->text(), 159, m_playlistBatchDown, 8);
    }
    QWidget::changeEvent(event);
}
