/*
 * Runs the lyrics search page: a search box with a drop-down of suggestions, a list of result rows
 * filled step by step, and the messages for no result or no further page. New searches go through
 * startSearch, which resets the paging state and asks the client. onSearchResult receives the
 * answers for first and later pages alike and tells them apart by the client's page number.
 * Scrolling to the end of the list adds rows or asks for the next page, and a footer shows how
 * that request stands. onSearchResult can run a nested event loop and has to check afterwards that
 * the page still exists.
 */
#include "workspace/SearchWd.h"

#include "core/FileHelpers.h"
#include "core/GAnalytics.h"
#include "core/SystemHelpers.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "lyrics/LabelIconUtils.h"
#include "lyrics/LyricsRecorder.h"
#include "lyrics/LyricsSearcher.h"
#include "search/page/SearchLoadingWd.h"
#include "search/page/SearchMusicHistoryList.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/FocusLineEdit.h"
#include "widgets/OutsideText.h"
#include "widgets/OwnedSingleShot.h"
#include "widgets/StdLoading.h"
#include "workspace/SearchResultItemWd.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The grid cell is 16 pixels taller than the row, which makes the gap between rows, and as wide as
// the list, so the wrapping icon view places one row per line.
const QSize kRowSize(747, 104);
const QSize kGridSize(747, 120);
const int kListWidth = 747;
const int kMaxKeywordLength = 100;

const char kListStyle[] = "QListWidget{background:transparent;border:none;outline:none;}"
                          "QListWidget::item{background:#FFFFFF;border-radius:8px;}"
                          "QListWidget::item:hover{background:rgba(255,255,255,128);}"
                          "QListWidget::item:selected{background:rgba(255,255,255,128);}";

// The radius is half of the box's fixed height of 46. The right padding keeps typed text clear of
// the buttons laid over the box: margin 18, search button 20, gap 12 and clear button 24 take 74
// of the 88 pixels.
const char kSearchEditStyle[] = "QLineEdit{border:2px solid #1C8DFC;border-radius:23px;padding-left:20px;"
                                "padding-right:88px;font-size:14px;background:#FFFFFF;color:#101417;}";

const char kTipStyle[] = "font-weight: 400;font-size: 12px;line-height: 22px;color: #F88306;"
                         "background: #FDF8E4;padding:5px 11px;border-radius: 4px;";

// %4 appears twice, as the link's target and as its text, and arg() fills both. suggestionLine
// searches for the phrase "text-decoration: none", so the two have to change together.
const char kSuggestionTemplate[] =
    "\n<div style='font-family: Poppins; font-weight: 400; font-size: 14px; line-height: 24px; color: #333333;'>\n"
    "  %1\n"
    "  <span style='font-weight: 509;'>%2</span><br>\n"
    "  %3\n"
    "  <a href='%4' style='color: #1C8DFC; text-decoration: none;'>%4</a>\n"
    "</div>\n";

// The href is a key and not an address: onLinkActivated compares it with "contact".
const char kContactTemplate[] =
    "%1<a style='color: #1C8DFC;text-decoration:underline;' href=\"contact\">%2</a>";

} // namespace

// The order matters: the song type is registered before a song is put into a QVariant, updateUI
// needs the overlay and the tip, and initConnect needs the client and the drop-down.
SearchWd::SearchWd(QWidget *parent)
    : QWidget(parent)
{
    registerSongInfoMetaType();
    initUI();
    client = new LyricsSearcher(this);

    loading = new SearchLoadingWd(this);
    loading->hide();

    dropDown = new SearchMusicHistoryList(this);
    // A click on the drop-down should not take the focus from the search box, because losing it
    // hides the drop-down.
    dropDown->setFocusPolicy(Qt::NoFocus);
    dropDown->hide();

    // A child of the results page but in none of its layouts: it disappears with the page, and
    // updateUI places it by hand.
    tipLabel = new QLabel(m_pageResults);
    tipLabel->setObjectName(QStringLiteral("tipLabel"));
    tipLabel->setStyleSheet(QString::fromLatin1(kTipStyle));
    tipLabel->setText(QStringLiteral("📌 ")
                      + tr("Tip: For better matches, search using both song title and artist. e.g., \"Hello - "
                           "Lunari\" instead of just \"Hello.\""));

    updateUI();
    initConnect();
}

// Builds the page from top to bottom: title, search box, suggestion line and a stack of three
// pages, of which the loading one stays empty under the overlay. The stack has the only stretch,
// so it takes the height that a hidden title or suggestion line frees.
void SearchWd::initUI()
{
    setObjectName(QStringLiteral("SearchWd"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(1100, 721);
    setMinimumSize(1100, 678);
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setSpacing(0);
    pageLayout->setContentsMargins(0, 0, 0, 0);

    auto *centerWd = new QWidget(this);
    centerWd->setObjectName(QStringLiteral("centerWd"));
    // Lets a click on empty ground take the focus from the search box, which closes the drop-down.
    centerWd->setFocusPolicy(Qt::ClickFocus);
    centerWd->setAttribute(Qt::WA_StyledBackground);
    centerWd->setStyleSheet(QStringLiteral("QWidget#centerWd{\nbackground:#F1F4F8;\n}"));
    auto *centerLayout = new QVBoxLayout(centerWd);
    centerLayout->setSpacing(0);
    centerLayout->setContentsMargins(160, 0, 160, 0);
    pageLayout->addWidget(centerWd);

    m_titleWd = new QWidget(centerWd);
    m_titleWd->setObjectName(QStringLiteral("titleWd"));
    m_titleWd->setFocusPolicy(Qt::ClickFocus);
    auto *titleLayout = new QVBoxLayout(m_titleWd);
    titleLayout->setContentsMargins(0, 140, 0, 46);
    auto *title = new QLabel(tr("Lyrics Search"), m_titleWd);
    title->setObjectName(QStringLiteral("label"));
    title->setFixedHeight(22);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size:24px;font-weight:460;color:#101417;"));
    titleLayout->addWidget(title);
    centerLayout->addWidget(m_titleWd);

    auto *searchWd = new QWidget(centerWd);
    searchWd->setObjectName(QStringLiteral("searchWd"));
    searchWd->setMinimumSize(780, 54);
    m_searchLayout = new QVBoxLayout(searchWd);
    m_searchLayout->setObjectName(QStringLiteral("hlayoutSearchWd"));
    m_searchLayout->setSpacing(16);
    m_searchLayout->setContentsMargins(2, 0, 2, 0);
    m_searchEdit = new FocusLineEdit(searchWd);
    m_searchEdit->setObjectName(QStringLiteral("searchEdit"));
    m_searchEdit->setFixedHeight(46);
    m_searchEdit->setFocusPolicy(Qt::WheelFocus);
    m_searchEdit->setStyleSheet(QString::fromLatin1(kSearchEditStyle));
    m_searchEdit->setPlaceholderText(tr("Type song title and artist."));
    m_searchEdit->setMaxLength(kMaxKeywordLength);
    m_searchEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    auto *shadow = new QGraphicsDropShadowEffect(m_searchEdit);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, 25));
    m_searchEdit->setGraphicsEffect(shadow);
    // The buttons sit inside the line edit itself, and the stretch pushes them to its right end.
    auto *editLayout = new QHBoxLayout(m_searchEdit);
    editLayout->setSpacing(12);
    editLayout->setContentsMargins(20, 0, 18, 0);
    editLayout->addStretch();
    m_clearBtn = new QPushButton(m_searchEdit);
    m_clearBtn->setObjectName(QStringLiteral("clearBtn"));
    m_clearBtn->setFixedSize(24, 24);
    m_clearBtn->setCursor(Qt::PointingHandCursor);
    // The box keeps the focus when its text is cleared, so typing can go on.
    m_clearBtn->setFocusPolicy(Qt::NoFocus);
    m_clearBtn->setStyleSheet(QStringLiteral("background:#FFFFFF;border:none;"));
    m_clearBtn->setIcon(QIcon(QStringLiteral(":/image/downloading_operate_delete.png")));
    editLayout->addWidget(m_clearBtn);
    m_searchBtn = new QPushButton(m_searchEdit);
    m_searchBtn->setObjectName(QStringLiteral("searchBtn"));
    m_searchBtn->setFixedSize(20, 20);
    m_searchBtn->setCursor(Qt::PointingHandCursor);
    m_searchBtn->setStyleSheet(QStringLiteral("background:#FFFFFF;border:none;"));
    const QPixmap searchPixmap = QPixmap(QStringLiteral(":/image/home_search@2x_tonvero.png"))
                                     .scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QIcon searchIcon;
    searchIcon.addPixmap(searchPixmap, QIcon::Normal);
    // Seen while the box is empty, when updateUI disables the button.
    searchIcon.addPixmap(makeSelfAlphaPixmap(searchPixmap, 128), QIcon::Disabled);
    m_searchBtn->setIcon(searchIcon);
    m_searchBtn->setIconSize(QSize(20, 20));
    editLayout->addWidget(m_searchBtn);
    m_searchLayout->addWidget(m_searchEdit);
    centerLayout->addWidget(searchWd);

    m_suggestionWd = new QWidget(centerWd);
    m_suggestionWd->setObjectName(QStringLiteral("suggestionWd"));
    // 48 pixels hold the two lines of 24 in the template.
    m_suggestionWd->setFixedSize(747, 48);
    auto *suggestionLayout = new QVBoxLayout(m_suggestionWd);
    suggestionLayout->setContentsMargins(0, 0, 0, 0);
    m_suggestionLabel = new QLabel(m_suggestionWd);
    m_suggestionLabel->setObjectName(QStringLiteral("suggestionLabel"));
    m_suggestionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_suggestionLabel->setTextFormat(Qt::RichText);
    m_suggestionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                               | Qt::LinksAccessibleByKeyboard);
    // A click is reported through linkActivated, which starts a search, instead of being handed to
    // the browser.
    m_suggestionLabel->setOpenExternalLinks(false);
    suggestionLayout->addWidget(m_suggestionLabel);
    centerLayout->addWidget(m_suggestionWd, 0, Qt::AlignHCenter);
    m_suggestionWd->hide();

    m_stackedWidget = new QStackedWidget(centerWd);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    centerLayout->addWidget(m_stackedWidget, 1);

    // No results.
    m_pageNoResults = new QWidget(m_stackedWidget);
    m_pageNoResults->setObjectName(QStringLiteral("page_NoResults"));
    auto *noResultsLayout = new QVBoxLayout(m_pageNoResults);
    noResultsLayout->setSpacing(28);
    noResultsLayout->setContentsMargins(0, 52, 0, 140);
    auto *picture = new QLabel(m_pageNoResults);
    picture->setObjectName(QStringLiteral("label_2"));
    picture->setFixedSize(160, 130);
    picture->setScaledContents(true);
    picture->setPixmap(QPixmap(QStringLiteral(":/image/no_result_found@2x.png")));
    noResultsLayout->addWidget(picture, 0, Qt::AlignHCenter);
    auto *noResultWd = new QWidget(m_pageNoResults);
    noResultWd->setObjectName(QStringLiteral("noResultWd"));
    noResultWd->setMinimumSize(308, 66);
    noResultWd->setFixedHeight(66);
    auto *noResultLayout = new QVBoxLayout(noResultWd);
    noResultLayout->setContentsMargins(0, 0, 0, 0);
    m_noResultLab = new QLabel(noResultWd);
    m_noResultLab->setObjectName(QStringLiteral("noResultLab"));
    m_noResultLab->setAlignment(Qt::AlignCenter);
    m_noResultLab->setStyleSheet(QStringLiteral("font-size:18px;font-weight:509;color:#101417;"));
    noResultLayout->addWidget(m_noResultLab);
    m_contactLab = new QLabel(noResultWd);
    m_contactLab->setObjectName(QStringLiteral("contactLab"));
    m_contactLab->setAlignment(Qt::AlignCenter);
    m_contactLab->setStyleSheet(QStringLiteral("font-size:14px;color:#101417;"));
    m_contactLab->setTextFormat(Qt::RichText);
    m_contactLab->setOpenExternalLinks(false);
    noResultLayout->addWidget(m_contactLab);
    noResultsLayout->addWidget(noResultWd, 0, Qt::AlignHCenter);
    noResultsLayout->addStretch();
    m_stackedWidget->addWidget(m_pageNoResults);

    // Results.
    m_pageResults = new QWidget(m_stackedWidget);
    m_pageResults->setObjectName(QStringLiteral("page_Results"));
    m_pageResults->setMinimumSize(780, 416);
    m_pageResults->setStyleSheet(QString::fromLatin1(kListStyle));
    auto *resultsLayout = new QVBoxLayout(m_pageResults);
    resultsLayout->setSpacing(0);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    m_listWidget = new QListWidget(m_pageResults);
    m_listWidget->setObjectName(QStringLiteral("listWidget"));
    m_listWidget->setFixedWidth(kListWidth);
    // The bar is hidden but still works: onActionTriggered reads its value and range to decide
    // when more rows are due.
    m_listWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setDragEnabled(false);
    m_listWidget->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_listWidget->setViewMode(QListView::IconMode);
    // Icon mode lets items be moved freely by default, so Static has to be set for the rows to
    // stay in place.
    m_listWidget->setMovement(QListView::Static);
    m_listWidget->setFlow(QListView::LeftToRight);
    m_listWidget->setWrapping(true);
    m_listWidget->setResizeMode(QListView::Adjust);
    m_listWidget->setGridSize(kGridSize);
    m_listWidget->setFrameShape(QFrame::NoFrame);
    resultsLayout->addWidget(m_listWidget, 1, Qt::AlignHCenter);

    // The footer below the list. Its three children are alternatives: startLoading, stopLoading
    // and showNoPage each show one and hide the other two.
    m_retryWd = new QWidget(m_pageResults);
    m_retryWd->setObjectName(QStringLiteral("retryWd"));
    m_retryWd->setFixedHeight(116);
    auto *retryLayout = new QHBoxLayout(m_retryWd);
    retryLayout->setContentsMargins(0, 0, 0, 0);
    retryLayout->addStretch();
    m_noPageLabel = new QLabel(tr("No more results"), m_retryWd);
    m_noPageLabel->setObjectName(QStringLiteral("noPageLabel"));
    m_noPageLabel->setAlignment(Qt::AlignCenter);
    m_noPageLabel->setStyleSheet(QStringLiteral("font-size:14px;color:#9C9C9C;"));
    retryLayout->addWidget(m_noPageLabel);
    m_loadingLabel = new StdLoading(m_retryWd);
    m_loadingLabel->setObjectName(QStringLiteral("loadingLabel"));
    m_loadingLabel->setFixedSize(32, 32);
    m_loadingLabel->setMinDiameter(2.0f);
    m_loadingLabel->setMaxDiameter(5.0f);
    m_loadingLabel->start();
    retryLayout->addWidget(m_loadingLabel);
    m_retryBtn = new QPushButton(tr(" Retry"), m_retryWd);
    m_retryBtn->setObjectName(QStringLiteral("retryBtn"));
    m_retryBtn->setFixedSize(120, 40);
    m_retryBtn->setCursor(Qt::PointingHandCursor);
    m_retryBtn->setStyleSheet(QStringLiteral("QPushButton{border:2px solid #53AAFF;border-radius:20px;color:#53AAFF;"
                                             "font-size:16px;font-weight:460;background:transparent;}"));
    m_retryBtn->setIcon(QIcon(QStringLiteral(":/image/retry_blue_tonvero.png")));
    m_retryBtn->setIconSize(QSize(12, 12));
    retryLayout->addWidget(m_retryBtn);
    retryLayout->addStretch();
    resultsLayout->addWidget(m_retryWd);
    m_retryWd->hide();
    m_stackedWidget->addWidget(m_pageResults);

    m_pageLoading = new QWidget(m_stackedWidget);
    m_pageLoading->setObjectName(QStringLiteral("page_Loading"));
    m_stackedWidget->addWidget(m_pageLoading);

    // The empty results page comes first because it carries the tip.
    m_stackedWidget->setCurrentWidget(m_pageResults);
}

void SearchWd::initConnect()
{
    connect(m_searchEdit, &QLineEdit::returnPressed, this, [this]() {
        // Giving up the focus first lets the drop-down close. With an empty box the button is
        // disabled and click() does nothing.
        m_searchEdit->clearFocus();
        m_searchBtn->click();
    });
    connect(m_clearBtn, &QPushButton::clicked, m_searchEdit, &QLineEdit::clear);
    // textChanged also follows setText(), so the buttons match the box after the program filled
    // it. textEdited comes from the user's editing alone, which keeps such a setText() from asking
    // for suggestions.
    connect(m_searchEdit, &QLineEdit::textChanged, this, [this]() { updateUI(); });
    connect(m_searchEdit, &QLineEdit::textEdited, this, &SearchWd::onSearchEditTextChange);
    auto askHistory = []() {
        if (Quarrioutil *wrapper = Quarrioutil::Instance())
            wrapper->AssociateHistory();
    };
    // Both signals are needed: a click in a box that already has the focus changes no focus.
    connect(m_searchEdit, &FocusLineEdit::sFocus, this, askHistory);
    connect(m_searchEdit, &FocusLineEdit::clicked, this, askHistory);
    connect(m_searchEdit, &FocusLineEdit::sUnfocus, this, [this]() {
        // Waits for the focus change to settle, because the focus can come straight back, as when
        // sKillSearchText returns it to the box. The drop-down then stays.
        startOwnedSingleShot(this, QStringLiteral("unfocusTimer"), 0, [this]() {
            if (m_searchEdit->hasFocus())
                return;
            dropDown->hide();
            showTipWhenEmpty();
        });
    });
    connect(m_searchBtn, &QPushButton::clicked, this, &SearchWd::onSearchBtnClicked);
    connect(client, &LyricsSearcher::sSearchResult, this, &SearchWd::onSearchResult);
    connect(client, &LyricsSearcher::sSuggestionLyc, this, &SearchWd::onSuggestionResult);
    // The wrapper can be null, here and at its other uses; searching still works, only without
    // suggestions and history.
    if (Quarrioutil *wrapper = Quarrioutil::Instance()) {
        connect(wrapper, &Quarrioutil::sAssociate, this, &SearchWd::onAssociate);
        connect(wrapper, &Quarrioutil::sAssociateHistory, this, &SearchWd::onAssociateHistory);
    }
    connect(dropDown, &SearchMusicHistoryList::sSearchText, this, &SearchWd::onHistorySearchText);
    connect(dropDown, &SearchMusicHistoryList::sKillSearchText, this, [this]() { m_searchEdit->setFocus(); });
    // actionTriggered comes from the user's scrolling and not from setValue(), so clearing or
    // filling the list asks for no page. It also comes when the bar is already at its end, where
    // valueChanged would stay silent.
    connect(m_listWidget->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            &SearchWd::onActionTriggered);
    connect(m_retryBtn, &QPushButton::clicked, this, &SearchWd::onRetryClicked);
    connect(m_suggestionLabel, &QLabel::linkActivated, this, [this]() {
        // The title as it came, not as the markup carried it.
        m_searchEdit->setText(suggestion);
        // The click runs startSearch, which clears suggestion, so the box has to take its copy
        // first.
        m_searchBtn->click();
    });
    m_suggestionLabel->installEventFilter(this);
    connect(m_contactLab, &QLabel::linkActivated, this, &SearchWd::onLinkActivated);
}

// Matches the buttons, the overlay and the tip to the current text and geometry. It runs on each
// change of the text, so it must not alter the text itself.
void SearchWd::updateUI()
{
    const bool hasText = !m_searchEdit->text().isEmpty();
    m_searchBtn->setEnabled(hasText);
    m_clearBtn->setVisible(hasText);
    loading->setGeometry(rect());
    // The box is not inside the results page: through the page's own frame.
    const QPoint corner = m_pageResults->mapFrom(this, m_searchEdit->mapTo(this, m_searchEdit->rect().bottomLeft()));
    // Puts the tip 60 pixels right of and 25 below the box's lower left corner. adjustSize() keeps
    // that position and fits the size to the text.
    tipLabel->move(corner + QPoint(60, 25));
    tipLabel->adjustSize();
}

void SearchWd::showEvent(QShowEvent *event)
{
    // The constructor placed the tip before the layout had given the widgets their positions, so
    // it is placed again now. While another page of the stack is current the tip is not visible
    // and this is skipped.
    if (tipLabel->isVisible())
        updateUI();
    QWidget::showEvent(event);
}

bool SearchWd::eventFilter(QObject *watched, QEvent *event)
{
    // Swaps two ready-made texts that differ in the link's underline. The event is passed on, so
    // the label still handles its links.
    if (watched == m_suggestionLabel) {
        if (event->type() == QEvent::Enter)
            m_suggestionLabel->setText(suggestionHtmlHover);
        else if (event->type() == QEvent::Leave)
            m_suggestionLabel->setText(suggestionHtml);
    }
    return QWidget::eventFilter(watched, event);
}

// For a search started elsewhere in the program. Unlike the button's path it stores the keyword in
// the history here and emits no sSearchKeyword. The id stays in searchId for the log of the
// results; a search from the box has 0.
void SearchWd::onSearchSongArt(QString Keywords, int id)
{
    startSearch(Keywords, id);
    if (Quarrioutil *wrapper = Quarrioutil::Instance())
        wrapper->SaveAssociateHistory(Keywords);
    updateUI();
}

void SearchWd::onSearchBtnClicked()
{
    const QString text = m_searchEdit->text();
    if (text.isEmpty())
        return;
    startSearch(text, 0);
    emit sSearchKeyword(text);
    GAnalytics::instance()->sendEvent(QStringLiteral("lyrics_search"));
}

// The common start of a new search. text is a copy, so clearing suggestion or setting the box
// cannot change it. Old rows stay in the list until the first page is answered, but behind the
// loading page, so they are not scrolled while shownCount is already 0.
void SearchWd::startSearch(QString text, int id)
{
    retryCount = 0;
    searchId = id;
    shownCount = 0;
    suggestion.clear();
    m_searchEdit->setText(text);
    m_suggestionWd->hide();
    m_retryWd->hide();
    m_stackedWidget->setCurrentWidget(m_pageLoading);
    showLoadingOverlay(true);
    // Sent as passed, even when the box shows only its first characters.
    client->searchLyrics(text, false);
}

// Handles each answer of the client. A first page replaces the list or leads to a message page. A
// later page adds rows or changes the footer, so a failure there leaves the rows already shown in
// place.
void SearchWd::onSearchResult(bool accessible)
{
    const int p = client->page;
    const _SEARCH_RESULT *result = client->getSearchResult();
    if (p == 1)
        clearListWidget();
    showLoadingOverlay(false);
    emit sLoadingShow(false);

    // The first log of a run waits for the public address in a local loop.
    const QPointer<SearchWd> alive(this);
    LyricsRecorder::Instance()->searchLogLyrics(searchId, client->replyText, m_searchEdit->text());
    // The page can be deleted in that loop, so no member may be touched before this check.
    if (!alive)
        return;

    const bool success = accessible && result->hasData;
    if (!success) {
        if (p == 1) {
            // No answer and no sign of the end counts as a network problem. Any other failure on
            // page 1 is an empty result and offers the contact link.
            if (!accessible && !result->noMore)
                showNoResult(tr("No internet connection"), tr("Please check your network."));
            else
                showNoResult(tr("No results found"),
                             QString::fromLatin1(kContactTemplate)
                                 .arg(tr("Please try different keywords or "), tr("contact us >")));
        } else if (result->noMore) {
            showNoPage();
        } else {
            // onRetryClicked raises retryCount. The first failure finds 0 and the second 1, and
            // both offer Retry; the third finds 2, reports the failure and hides the footer. Only
            // startSearch resets the count, so it runs on across the pages of one search.
            if (retryCount < 2) {
                stopLoading();
            } else {
                AutoCloseFailedBox::show(tr("Failed to get data."), QRect(mapToGlobal(QPoint(0, 0)), size()), this,
                                         true);
                if (!alive)
                    return;
                m_retryWd->hide();
            }
            // The next attempt asks for the same page again.
            client->page = p - 1;
        }
        return;
    }

    // startSearch hid the line, so it stays hidden when the suggestion is the very text in the
    // box.
    if (suggestion != m_searchEdit->text())
        m_suggestionWd->setVisible(!suggestion.isEmpty());
    loadMoreSongs();
    m_retryWd->hide();
    // The search box moves up into the title's place, and the margin of 24 keeps it off the edge
    // until showNoResult brings the title back.
    m_titleWd->hide();
    setSearchMargins(24);
    m_stackedWidget->setCurrentWidget(m_pageResults);
    GAnalytics::instance()->sendEvent(QStringLiteral("lyrics_search_success"));
}

// Undoes the layout of the results: the title returns and the extra margin goes. The detail is
// shown as rich text, so it may carry the contact link.
void SearchWd::showNoResult(const QString &title, const QString &detail)
{
    m_stackedWidget->setCurrentWidget(m_pageNoResults);
    setSearchMargins(0);
    m_noResultLab->setText(title);
    m_contactLab->setText(detail);
    m_titleWd->show();
}

void SearchWd::setSearchMargins(int vertical)
{
    // The sides repeat the 2 pixels set in initUI, since the call replaces all four margins.
    m_searchLayout->setContentsMargins(2, vertical, 2, vertical);
}

// Adds the next rowsPerStep of the songs already fetched. shownCount is the index of the first
// song without a row and runs on across pages. With a step of 10 and 25 songs, say, three calls
// take it to 10, 20 and 25, and a fourth adds nothing.
void SearchWd::loadMoreSongs()
{
    const QVector<_SONG_INFO> &songs = client->getSearchResult()->songs;
    const int n = qMin(shownCount + rowsPerStep, songs.size());
    tipLabel->hide();
    for (int i = shownCount; i < n; ++i)
        AddItem(songs.at(i));
    shownCount = n;
}

// Adds one row at the end. The item has to be in the list before setItemWidget() can attach the
// row, which the view then owns. The row gets its song first, because attaching can show it and
// its showEvent reads the names.
void SearchWd::AddItem(const _SONG_INFO &song)
{
    m_listWidget->setGridSize(kGridSize);
    auto *item = new QListWidgetItem;
    item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
    item->setData(Qt::UserRole, QVariant::fromValue(song));
    item->setSizeHint(kRowSize);
    m_listWidget->addItem(item);
    auto *row = new SearchResultItemWd(nullptr);
    row->setFixedSize(kRowSize);
    row->setSongInfo(song);
    m_listWidget->setItemWidget(item, row);
    // The overlay belongs to the page, so a download that waits for lyrics in one row covers all
    // of them.
    connect(row, &SearchResultItemWd::sShowLoadingTip, this, [this](bool show) {
        showLoadingOverlay(show);
        emit sLoadingShow(show);
    });
}

void SearchWd::clearListWidget()
{
    if (m_listWidget->count() > 0)
        m_listWidget->scrollToItem(m_listWidget->item(0), QAbstractItemView::PositionAtTop);
    // Goes from the last row to the first, so that the indexes still to come stay valid while
    // items are taken out.
    for (int i = m_listWidget->count() - 1; i >= 0; --i) {
        // The view deletes the row widget (later, so that a row in the middle
        // of its own handler is never pulled from under it); its client and
        // pending replies go with it. Until then it reaches the page no more.
        if (QWidget *row = m_listWidget->itemWidget(m_listWidget->item(i)))
            row->disconnect(this);
        // takeItem() hands the item over to the caller, so it has to be deleted here.
        delete m_listWidget->takeItem(i);
    }
    // The new list starts at the top. A value left from the old one would make the first steps
    // down look like steps up in onActionTriggered.
    lastScrollValue = 0;
    // Goes with an empty list; loadMoreSongs hides it again when rows follow.
    tipLabel->show();
}

// Decides what reaching the end of the list means: first rows for songs already fetched, then a
// request for the next page, then the note that there is none. Qt sends this signal before the bar
// takes on the new position, so value() is still the one from before this step, and the end is
// noticed one step later.
void SearchWd::onActionTriggered(int)
{
    QScrollBar *bar = m_listWidget->verticalScrollBar();
    const _SEARCH_RESULT *result = client->getSearchResult();
    const int v = bar->value();
    const int max = bar->maximum();
    const int total = result->songs.size();
    // True for a step down. At the end the value can grow no further, so once there are no more
    // pages an equal value counts too and the note can appear again.
    const bool moved = v > lastScrollValue || (v == lastScrollValue && result->noMore);
    lastScrollValue = v;

    if (v == max) {
        if (shownCount < total) {
            loadMoreSongs();
            return;
        }
        const QString text = m_searchEdit->text();
        // Several steps at the end must not send several requests: isSearching holds them back,
        // and so does a visible footer below, which is either loading or offering Retry.
        if (shownCount == total && moved && !text.isEmpty() && !client->isSearching) {
            if (result->noMore) {
                showNoPage();
            } else if (!m_retryWd->isVisible()) {
                startLoading();
                // True asks for the next page of the same search, where startSearch passes false
                // for a new one.
                client->searchLyrics(text, true);
            }
        }
        return;
    }
    // Scrolling up takes the "No more results" note away: with a maximum of 1000, a step that sees
    // 940 after one that saw 1000 counts as not moved. Testing noMore leaves a footer that is
    // loading or offers Retry alone.
    if (shownCount == total && !moved && result->noMore)
        m_retryWd->hide();
}

void SearchWd::onRetryClicked()
{
    const QString text = m_searchEdit->text();
    if (text.isEmpty() || client->isSearching)
        return;
    // The count stops at 2, the value at which onSearchResult no longer offers Retry.
    if (retryCount <= 1)
        ++retryCount;
    startLoading();
    // The failed answer set the client's page back by one, so the same page is asked for: when
    // page 3 failed, page is 2 and the next one is 3 again.
    client->searchLyrics(text, true);
}

// One of the footer's three states. Like stopLoading and showNoPage it sets all three children, so
// the result does not depend on the state before.
void SearchWd::startLoading()
{
    m_retryWd->show();
    m_loadingLabel->show();
    m_retryBtn->hide();
    m_noPageLabel->hide();
}

void SearchWd::stopLoading()
{
    m_retryWd->show();
    m_loadingLabel->hide();
    m_retryBtn->show();
    m_noPageLabel->hide();
}

void SearchWd::showNoPage()
{
    m_retryWd->show();
    m_loadingLabel->hide();
    m_retryBtn->hide();
    m_noPageLabel->show();
}

void SearchWd::showLoadingOverlay(bool show)
{
    if (show) {
        // The overlay is in no layout, so it takes the page's present size whenever it is shown.
        loading->setGeometry(rect());
        loading->show();
        loading->raise();
    } else {
        loading->hide();
    }
}

// The tip lies where the first rows would be, so it returns only while the list is empty.
void SearchWd::showTipWhenEmpty()
{
    if (m_listWidget->count() == 0)
        tipLabel->show();
}

void SearchWd::onSearchEditTextChange(QString txt)
{
    // One character is too little for suggestions: "a" closes the drop-down, while "ab" asks the
    // wrapper, whose answer comes back through onAssociate.
    if (txt.size() < 2) {
        dropDown->hide();
        showTipWhenEmpty();
        return;
    }
    if (Quarrioutil *wrapper = Quarrioutil::Instance())
        wrapper->Associate(txt);
}

void SearchWd::onAssociate(int, QString jsonString)
{
    showAssociate(jsonString, false);
}

void SearchWd::onAssociateHistory(int, QString jsonString)
{
    showAssociate(jsonString, true);
}

// Fills and opens the drop-down from a JSON array of texts. An answer that is unreadable or holds
// no usable text returns early and leaves the drop-down as it was.
void SearchWd::showAssociate(QString jsonString, bool isHistory)
{
    // Both answers reach every listener; only the box with the focus shows
    // them.
    if (QApplication::focusWidget() != m_searchEdit)
        return;
    // History is offered for an empty box too, but suggestions that arrive after the box was
    // emptied are dropped.
    if (!isHistory && m_searchEdit->text().simplified().isEmpty())
        return;
    QJsonArray array;
    if (parse_json_array(jsonString, &array) != 0 || array.isEmpty())
        return;
    QVector<QString> texts;
    for (const QJsonValue &value : qAsConst(array)) {
        // Entries are texts; anything else is not offered.
        if (!value.isString())
            continue;
        const QString text = value.toString().trimmed();
        if (!text.isEmpty())
            texts.append(text);
    }
    if (texts.isEmpty())
        return;
    dropDown->setTexts(isHistory, texts);
    // A drop-down already open only gets the new texts. bottom() is the last pixel row of the box,
    // so adding 5 leaves a gap of 4 pixels.
    if (dropDown->isHidden()) {
        const QRect box(m_searchEdit->mapTo(this, QPoint(0, 0)), m_searchEdit->size());
        dropDown->setGeometry(box.left(), box.bottom() + 5, box.width(), dropDown->height());
        dropDown->show();
        dropDown->raise();
        tipLabel->hide();
    }
}

// A picked entry is searched the way typed text is: after m_pickDelayMs the emitted returnPressed
// runs the Enter handler from initConnect. setText() raises no textEdited, so the pick itself asks
// for no suggestions.
void SearchWd::onHistorySearchText(QString text)
{
    emit sSearchKeyword(text);
    m_searchEdit->setText(text);
    dropDown->hide();
    showTipWhenEmpty();
    startOwnedSingleShot(this, QStringLiteral("pickSearchTimer"), m_pickDelayMs, [this]() {
        m_searchEdit->clearFocus();
        emit m_searchEdit->returnPressed();
    });
}

QString SearchWd::suggestionLine(const QString &decoration) const
{
    // All four texts go into one arg() call, so a "%1" typed by the user is not taken for a place
    // to fill. The typed text and the suggestion are escaped because the label shows rich text.
    QString html = QString::fromLatin1(kSuggestionTemplate)
                       .arg(tr("These are results for"), OutsideText::escaped(m_searchEdit->text()),
                            tr("Search instead for"), OutsideText::escaped(suggestion));
    if (decoration != QLatin1String("none"))
        html.replace(QStringLiteral("text-decoration: none"), QStringLiteral("text-decoration: ") + decoration);
    return html;
}

// Prepares both forms of the line; onSearchResult decides whether it is shown. The line quotes the
// box as it is at this moment, so the box should still hold the keyword that was searched.
void SearchWd::onSuggestionResult(QString s)
{
    suggestion = s;
    const QString html = suggestionLine(QStringLiteral("none"));
    // The same keyword and suggestion as before leave both prepared forms valid.
    if (html == suggestionHtml)
        return;
    suggestionHtml = html;
    suggestionHtmlHover = suggestionLine(QStringLiteral("underline"));
    m_suggestionLabel->setText(suggestionHtml);
}

void SearchWd::onLinkActivated(QString link)
{
    // Acts on the key from kContactTemplate alone; other links are ignored.
    if (link != QLatin1String("contact"))
        return;
    open_mail_to(LRCUrlConfig::Instance()->supportEmail());
}
