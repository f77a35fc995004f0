/*
 * Runs the home page: a search box with a drop-down of suggestions or past searches, a row of
 * search type buttons, and a block of popular sites. Typed text goes to Quarrioutil, whose answers
 * come back by signal as JSON and fill the drop-down. A search stores the checked type in Search
 * first and then leaves through searchKeywordOrUrl and updateSearchKeyWord. Keyboard focus ties
 * the parts together: answers are shown only while the box has it, and the list closes shortly
 * after the box loses it. Work that has to wait for the event loop runs on named timers owned by
 * the page.
 */
#include "mainwindow/MusicHomePage.h"
#include "ui_MusicHomePage.h"

#include "browser/WebBridge.h"
#include "core/AppInfo.h"
#include "core/AppUrl.h"
#include "core/Config.h"
#include "core/GAnalytics.h"
#include "core/InitSkin.h"
#include "core/SouceInfo.h"
#include "core/SystemHelpers.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "mainwindow/Pages.h"
#include "search/page/SearchMusicHistoryList.h"
#include "widgets/OwnedSingleShot.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPushButton>
#include <QScrollBar>
#include <QVector>

namespace {

// %1 fills the background of the normal state only; hovered and checked buttons share one fixed
// dark look.
const char *const kTypeButtonStyle =
    "QPushButton{font-size: 14px;color:rgba(92, 92, 92, 1);background: %1;border-radius:8px;}"
    "QPushButton:hover{font-size: 14px; color:#fff;background:rgba(16, 20, 23, 1);border-radius:8px;}"
    "QPushButton:checked{font-size: 14px;color:#fff; background:rgba(16, 20, 23, 1);border-radius:8px;}";
const char *const kTypeButtonBackground = "rgba(241, 244, 248, 1)";
// %1 is the border colour and %2 the text colour. The selector names the box by its object name,
// so the rule can sit on an enclosing widget without touching other line edits.
const char *const kSearchEditStyle =
    "QLineEdit#homeSearchEdit { background: #FFFFFF; border: 2px solid %1; box-shadow: 0px 6px 10px 0px "
    "#1C8DFC; border-radius: 24px; font-size: 14px;  padding: 0 82px 0 22px; color:%2}";
const char *const kKeyProperty = "key";

// The site type whose search types the page offers, by the brand.
int siteTypeOfBrand(const QString &appName)
{
    if (appName == QLatin1String("Nuvotta"))
        return Search::SiteTikTok;
    if (appName == QLatin1String("Zorvik"))
        return Search::SiteAdult;
    // Any other brand name ends up here, so a new brand gets the YouTube types until it has a case
    // of its own.
    return Search::SiteYouTube;
}

} // namespace

// No event is handled before the constructor returns, so slots that use m_historyList can be
// connected ahead of its creation. A slot that could be called directly during construction would
// need the list to be made first.
MusicHomePage::MusicHomePage(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::MusicHomePage)
{
    ui->setupUi(this);
    // A starting value only; setSiteType below replaces it with the brand's type.
    m_siteType = Search::SiteYouTube;

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->widget_tip->raise();
    ui->label_how_text->setStyleSheet(
        QStringLiteral("border: 0; font-size: 14px;font-weight:460; color: %1;").arg(QStringLiteral("#797979")));
    // The rule is appended to the sheet the widget already has, because setStyleSheet alone would
    // throw away the rules from the form.
    ui->widget_2->setStyleSheet(ui->widget_2->styleSheet()
                                + QString::fromLatin1(kSearchEditStyle)
                                      .arg(QStringLiteral("rgba(28, 141, 252, 1)"), QStringLiteral("#9C9C9C")));
    ui->homeSearchBtn->setIcon(QIcon(QStringLiteral(":/image/home_search@2x_%1.png").arg(brandKey())));
    ui->homeSearchClearBtn->hide();
    ui->homeNetworkWd->hide();
    ui->widget_4->hide();
    takeFocusIfShown();

    // The box takes the focus once and gives it back at once. A hidden page
    // takes no focus: Qt hands it to a hidden widget of the active window
    // all the same, and the keys typed elsewhere in that window would go to
    // it (or, after the clearing, to nothing).
    startOwnedSingleShot(this, QStringLiteral("homeFocusTimer"), 100, [this] {
        if (!isVisible())
            return;
        ui->homeSearchEdit->setFocus();
        ui->homeSearchEdit->clearFocus();
    });

    setSiteType(siteTypeOfBrand(AppInfo::Instance()->appName()), QString());
    youtubeTextChange();

    connect(ui->homeSearchEdit, &FocusLineEdit::sFocus, this, &MusicHomePage::onSearchEditFocusIn);
    connect(ui->homeSearchEdit, &FocusLineEdit::clicked, this, &MusicHomePage::onSearchEditFocusIn);
    connect(ui->homeSearchEdit, &QLineEdit::textEdited, this, &MusicHomePage::onSearchEditTextChange);
    connect(ui->homeSearchEdit, &FocusLineEdit::sUnfocus, this, &MusicHomePage::onSearchEditFocusOut);
    connect(ui->homeSearchEdit, &QLineEdit::returnPressed, this, &MusicHomePage::onSearchEditReturnPressed);
    connect(ui->homeSearchBtn, &QPushButton::clicked, this, &MusicHomePage::onSearchEditReturnPressed);
    connect(ui->homeSearchBtn, &Button::sEnter, this, &MusicHomePage::onSearchBtnEnter);
    connect(ui->homeSearchBtn, &Button::sLeave, this, &MusicHomePage::onSearchBtnLeave);
    connect(ui->homeSearchClearBtn, &QPushButton::clicked, this, &MusicHomePage::onSearchEditClearPressed);
    connect(ui->homeHowToDownloadBtn, &StdWidget::sClicked, this, &MusicHomePage::onHomeHowToDownloadBtnClicked);
    connect(ui->howToDownloadTip, &StdLabel::sClicked, this, &MusicHomePage::onHowToDownloadTipClicked);
    connect(ui->popularSitesLabel, &StdWidget::sClicked, this, &MusicHomePage::onPopularSitesLabelClicked);
    connect(ui->homeNetworkWd, &NetworkError::sRetry, this, &MusicHomePage::onRetry);
    // Without a wrapper the page still searches, but no suggestions or past searches arrive.
    if (Quarrioutil *wrapper = Quarrioutil::Instance()) {
        connect(wrapper, &Quarrioutil::sAssociate, this, &MusicHomePage::onAssociate);
        connect(wrapper, &Quarrioutil::sAssociateHistory, this, &MusicHomePage::onAssociateHistory);
    }
    connect(Search::Instance(), &Search::sSearchKeyword, this, &MusicHomePage::onUpdateEditTextChange);
    connect(Search::Instance(), &Search::sSearchTypeChange, this, &MusicHomePage::onSearchTypeChange);
    connect(Config::Instance(), &Config::sHideHomeAdultChange, this, &MusicHomePage::onHideHomeAdultChange);

    m_historyList = new SearchMusicHistoryList(this);
    m_historyList->setObjectName(QStringLiteral("homeHistoryList"));
    // The list must not take the focus: a click in it would otherwise take the focus from the box,
    // and both showAssociate and the delayed hiding go by the box's focus.
    m_historyList->setFocusPolicy(Qt::NoFocus);
    m_historyList->hide();
    connect(m_historyList, &SearchMusicHistoryList::sSearchText, this, &MusicHomePage::onHistorySearchText);
    connect(m_historyList, &SearchMusicHistoryList::sKillSearchText, this, &MusicHomePage::onKillSearchText);

    // The box takes ownership of the effect, so nothing else deletes it. An alpha of 20 out of 255
    // makes the black shadow about 8 percent opaque.
    auto *shadow = new QGraphicsDropShadowEffect(ui->homeSearchEdit);
    shadow->setBlurRadius(16);
    shadow->setColor(QColor(0, 0, 0, 20));
    shadow->setOffset(2, 4);
    ui->homeSearchEdit->setGraphicsEffect(shadow);

    showHomeSiteData();
    connect(ui->homeSitesBlockWd, &MusicHomeSitesBlockWd::sShowNetworkError, this, &MusicHomePage::showNetworkError);
    connect(ui->homeSitesBlockWd, &MusicHomeSitesBlockWd::sHideNetworkError, this, &MusicHomePage::hideNetworkError);

    // The page's styles are evaluated anew once it is laid out.
    startOwnedSingleShot(this, QStringLiteral("homeRestyleTimer"), 300, [this] { setStyleSheet(styleSheet()); });

    // The tip shows on the first two starts.
    Config *config = Config::Instance();
    // A stored 0 shows the tip and becomes 1, a stored 1 shows it and becomes 2; from 2 on the tip
    // is hidden and the count stays as it is.
    const int shown = config->getFirstShowHomeHowtoDownloadTooltip();
    if (shown > 1)
        ui->widget_tip->hide();
    else
        config->setFirstShowHomeHowtoDownloadTooltip(shown + 1);

    // The sites page loads 5 s after start, or later when the page is not
    // shown by then: at its first show or its first use.
    startOwnedSingleShot(this, QStringLiteral("homeSitesPageTimer"), 5000,
                         [this] { ui->popularWeb->loadUrlOnFirstUse(kSitesPageId); });

    if (WebBridge *bridge = WebBridge::Instance()) {
        connect(bridge, &WebBridge::sContentsSizeChanged, this, &MusicHomePage::onContentsSizeChanged);
        connect(bridge, &WebBridge::sPageScrolled, this, &MusicHomePage::onPageScrolled);
    }
    // This is the inner block that showData has filled, not homeBlockWd, which hideNetworkError
    // shows again on each refill.
    ui->homeSitesBlockWd->hide();
}

MusicHomePage::~MusicHomePage()
{
    // Destroyed while shown as a window of its own, ~QWidget takes the focus
    // from the search box once this page is a bare QWidget: the box's
    // focus-out must not reach a slot of this class then.
    ui->homeSearchEdit->disconnect(this);
    // The list holds plain pointers; the buttons are children of widget_8 and go with the widget
    // tree. Deleting ui frees the struct of pointers, not the widgets, so the disconnect above has
    // to come before it.
    m_buttons.clear();
    delete ui;
}

// A widget accepts a new layout only when it has none, so the old one must be deleted before
// setSiteType installs its successor.
void MusicHomePage::removeOldLayout()
{
    if (!m_typeLayout)
        return;
    while (QLayoutItem *item = m_typeLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Leaving the parent takes the button off the page at once, while deleteLater puts off
            // its destruction until control is back in the event loop, in case one of its own
            // signals led here.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // Deletes the layout's wrapper, not the button inside it. The stretch at the end of the
        // row has no widget and is freed by this line alone.
        delete item;
    }
    delete m_typeLayout;
    m_typeLayout = nullptr;
}

// Rebuilds the row of type buttons from scratch and can be called again at any time. The list of
// buttons is emptied together with the layout, since its pointers are about to go stale. The
// second argument is not used.
void MusicHomePage::setSiteType(int type, QString)
{
    removeOldLayout();
    m_buttons.clear();
    m_siteType = type;

    const QString style = QString::fromLatin1(kTypeButtonStyle).arg(QString::fromLatin1(kTypeButtonBackground));
    QString checkedKey;
    const QList<QPair<QString, QString>> entries = SouceInfo::instance()->getKeywordSearchMap(type, checkedKey);

    // The old group is also deleted later, for the same reason as its buttons; m_buttonGroup
    // points to the new one before anything reads it again.
    if (m_buttonGroup)
        m_buttonGroup->deleteLater();
    m_typeLayout = new QHBoxLayout;
    m_buttonGroup = new QButtonGroup(this);

    for (const QPair<QString, QString> &entry : entries) {
        auto *button = new QPushButton(ui->widget_8);
        button->setCursor(Qt::PointingHandCursor);
        button->setText(entry.second);
        button->setProperty(kKeyProperty, entry.first);
        button->setStyleSheet(style);
        button->setCheckable(true);
        // If checkedKey matches no entry, no button starts out checked, and getCurSearchType and
        // checkedTypeText return an empty string.
        button->setChecked(entry.first == checkedKey);
        button->setMinimumSize(76, 30);
        m_buttonGroup->addButton(button, -1);
        m_typeLayout->addWidget(button);
        m_buttons.append(button);
    }
    // The stretch takes up the spare width, so the buttons stay together at the left behind the 90
    // pixel margin.
    m_typeLayout->addStretch();
    m_typeLayout->setSpacing(16);
    m_typeLayout->setContentsMargins(90, 0, 0, 0);
    ui->widget_8->setLayout(m_typeLayout);

    if (AppInfo::Instance()->appName() == QLatin1String("Nuvotta"))
        ui->widget_8->hide();
    // buttonClicked reports clicks and not setChecked, so checking a button from code does not
    // count as a choice by the user.
    connect(m_buttonGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &MusicHomePage::onButtonGroupChange);
}

// Returns the key stored on the checked button, which does not depend on its visible text; empty
// when there is no group or nothing is checked.
QString MusicHomePage::getCurSearchType() const
{
    QAbstractButton *checked = m_buttonGroup ? m_buttonGroup->checkedButton() : nullptr;
    return checked ? checked->property(kKeyProperty).toString() : QString();
}

QString MusicHomePage::checkedTypeText() const
{
    QAbstractButton *checked = m_buttonGroup ? m_buttonGroup->checkedButton() : nullptr;
    return checked ? checked->text() : QString();
}

void MusicHomePage::onButtonGroupChange(QAbstractButton *btn)
{
    if (!btn)
        return;
    const QString key = btn->property(kKeyProperty).toString();
    // The type is stored before the signal goes out, so a listener that asks Search for the
    // current type gets the new one.
    Search::Instance()->setCurrentSearchType(key);
    emit Search::Instance()->sChangeSearchType(m_siteType, key);
}

// Brings the buttons in line with a type set elsewhere. A type without a button leaves the checked
// one as it was.
void MusicHomePage::onSearchTypeChange(QString searchType)
{
    if (m_buttonGroup) {
        // The earlier blocking state is put back afterwards rather than simply switched off, so a
        // caller that had blocked the group finds it still blocked.
        const bool blocked = m_buttonGroup->blockSignals(true);
        for (QPushButton *button : qAsConst(m_buttons)) {
            if (button->property(kKeyProperty).toString() == searchType) {
                button->setChecked(true);
                break;
            }
        }
        m_buttonGroup->blockSignals(blocked);
    }

    // Reported for each change that arrives, whether or not a button matched; types other than
    // these three send no event.
    QString event;
    if (searchType == QLatin1String("Videos"))
        event = QStringLiteral("search_source_YT_Videos_click");
    else if (searchType == QLatin1String("Music"))
        event = QStringLiteral("search_source_YT_Music_click");
    else if (searchType == QLatin1String("Shorts"))
        event = QStringLiteral("search_source_YT_Shorts_click");
    if (!event.isEmpty())
        GAnalytics::instance()->sendEvent(event);
}

// Connected to the click as well as to the focus, so clicking a box that already has the focus
// asks for the past searches again.
void MusicHomePage::onSearchEditFocusIn()
{
    if (Quarrioutil *wrapper = Quarrioutil::Instance())
        wrapper->AssociateHistory();
}

// The button goes by the trimmed text, the request by the raw text. Two spaces hide the button and
// still ask for suggestions, but showAssociate drops that answer because the simplified text is
// empty.
void MusicHomePage::onSearchEditTextChange(QString txt)
{
    ui->homeSearchClearBtn->setVisible(!txt.trimmed().isEmpty());
    if (!txt.isEmpty()) {
        if (Quarrioutil *wrapper = Quarrioutil::Instance())
            wrapper->Associate(txt);
    } else {
        m_historyList->hide();
    }
}

// The focus is tested when the time is up, not now. That leaves room for a click in the list to be
// handled and for onKillSearchText to give the focus back, in which case the list stays open.
void MusicHomePage::hideDropDownLater(int msec)
{
    startOwnedSingleShot(this, QStringLiteral("homeDropDownCheckTimer"), msec, [this] {
        if (!ui->homeSearchEdit->hasFocus())
            m_historyList->hide();
    });
}

void MusicHomePage::onSearchEditFocusOut()
{
    hideDropDownLater(200);
}

void MusicHomePage::onSearchEditReturnPressed()
{
    // simplified also collapses inner white space: "  a   b " is searched as "a b". Blank input
    // starts no search, but the check on the drop-down still runs.
    const QString text = ui->homeSearchEdit->text().simplified().trimmed();
    if (!text.isEmpty()) {
        GAnalytics::instance()->sendEvent(QStringLiteral("search_home"));
        // The button's text, not its key: with this brand's map both are
        // the same words.
        Search::Instance()->setCurrentSearchType(checkedTypeText());
        emit searchKeywordOrUrl(text);
        emit updateSearchKeyWord(text);
    }
    hideDropDownLater(200);
}

void MusicHomePage::onSearchBtnEnter()
{
}

void MusicHomePage::onSearchBtnLeave()
{
}

void MusicHomePage::onSearchEditClearPressed()
{
    // clear does not emit textEdited, so onSearchEditTextChange does not run and the button has to
    // be hidden by hand.
    ui->homeSearchEdit->clear();
    ui->homeSearchClearBtn->hide();
    emit updateSearchKeyWord(QString());
}

void MusicHomePage::onHomeHowToDownloadBtnClicked()
{
    emit sHomeHowToDownload();
}

// Hides the tip for this run only; the stored count of starts is not changed.
void MusicHomePage::onHowToDownloadTipClicked()
{
    ui->widget_tip->hide();
}

void MusicHomePage::onPopularSitesLabelClicked()
{
    Pages::Instance()->browseFirstPage();
}

void MusicHomePage::onRetry()
{
    ui->homeSitesBlockWd->getData();
}

// The request's id is ignored; showAssociate decides by the state of the box at the moment the
// answer arrives.
void MusicHomePage::onAssociate(int callbackId, QString jsonString)
{
    Q_UNUSED(callbackId)
    showAssociate(jsonString, false);
}

void MusicHomePage::onAssociateHistory(int callbackId, QString jsonString)
{
    Q_UNUSED(callbackId)
    showAssociate(jsonString, true);
}

void MusicHomePage::showAssociate(QString json, bool history)
{
    // Answers arrive some time after the request. One that comes when the user has moved on must
    // not open a list over the page.
    if (QApplication::focusWidget() != ui->homeSearchEdit)
        return;
    // Suggestions for text that has since been deleted are dropped, whereas past searches are
    // meant for an empty box too.
    if (ui->homeSearchEdit->text().simplified().isEmpty() && !history)
        return;
    QJsonArray array;
    // A non-zero result means the text could not be parsed. Then, as for an empty array, a list
    // already on screen keeps its contents.
    if (parse_json_array(json, &array) != 0 || array.isEmpty())
        return;
    QVector<QString> texts;
    texts.reserve(array.size());
    for (const QJsonValue &value : qAsConst(array))
        texts.append(value.toString());
    m_historyList->setTexts(history, texts);
    // A visible list only gets new texts and keeps its place; the position is worked out when it
    // opens.
    if (!m_historyList->isVisible()) {
        const QPoint topLeft = ui->homeSearchEdit->mapTo(this, QPoint(0, 0));
        // The list is a child of the page, so the box's corner is first mapped to page
        // coordinates. A box at y 100 with a height of 48 ends at pixel row 147, and the list
        // starts at 100 + 48 - 1 + 5 = 152, leaving four rows free.
        m_historyList->setGeometry(topLeft.x(), topLeft.y() + ui->homeSearchEdit->height() - 1 + 5,
                                   ui->homeSearchEdit->width(), m_historyList->height());
        m_historyList->show();
        m_historyList->raise();
    }
}

void MusicHomePage::onUpdateEditTextChange(QString txt)
{
    // setText does not emit textEdited, so a keyword set from elsewhere asks for no suggestions,
    // and the clear button must be updated here.
    ui->homeSearchEdit->setText(txt);
    ui->homeSearchClearBtn->setVisible(!txt.isEmpty());
}

// Searches for the picked text as it stands, without simplifying it. The focus moves after 500 ms
// and the focus-out check adds 200, so the list closes about 700 ms after the pick if the page is
// visible.
void MusicHomePage::onHistorySearchText(QString text)
{
    ui->homeSearchEdit->setText(text);
    Search::Instance()->setCurrentSearchType(checkedTypeText());
    emit searchKeywordOrUrl(text);
    emit updateSearchKeyWord(text);
    // Taking the focus from the box lets the focus-out rule hide the list.
    startOwnedSingleShot(this, QStringLiteral("homePickFocusTimer"), 500, [this] { takeFocusIfShown(); });
}

void MusicHomePage::takeFocusIfShown()
{
    if (isVisible())
        setFocus(Qt::OtherFocusReason);
}

// Clicking the entry's remove control may have cost the box its focus; giving it back before the
// delayed check runs keeps the list open.
void MusicHomePage::onKillSearchText(QString txt)
{
    Q_UNUSED(txt)
    ui->homeSearchEdit->setFocus(Qt::OtherFocusReason);
}

void MusicHomePage::onHideHomeAdultChange()
{
    showHomeSiteData();
}

void MusicHomePage::onHidePorn()
{
    Config *config = Config::Instance();
    // The setting is written only when it changes; the sites are shown anew in either case.
    if (config->getSettingAdult())
        config->setSettingAdult(false);
    showHomeSiteData();
}

void MusicHomePage::showNetworkError()
{
}

void MusicHomePage::hideNetworkError()
{
    ui->homeNetworkWd->hide();
    ui->homeNetworkWd->init();
    ui->homeBlockWd->show();
}

// The error view is put away first, so that the block is visible again before it gets its data.
void MusicHomePage::showHomeSiteData()
{
    hideNetworkError();
    ui->homeSitesBlockWd->showData(AppUrl::Instance()->homeSitesData());
}

void MusicHomePage::onContentsSizeChanged(int pageId, QSizeF size)
{
    qDebug() << "content" << size;
    if (pageId != kSitesPageId)
        return;
    m_contentSize = size;
    // The minimum follows the page when it outgrows the block or is under 1000 high. With a block
    // of 1200, a page of 1500 sets 1500 and one of 900 sets 900, while 1100 changes nothing.
    if (size.height() > ui->homeBlockWd->height() || size.height() < 1000)
        ui->homeBlockWd->setMinimumHeight(int(size.height()));
}

void MusicHomePage::onPageScrolled(int direction, int position)
{
    Q_UNUSED(position)
    QScrollBar *bar = ui->scrollArea->verticalScrollBar();
    // A negative direction moves the view down by one step, any other moves it up. setValue keeps
    // the result within the bar's range, so the ends need no test.
    bar->setValue(direction < 0 ? bar->value() + kScrollStep : bar->value() - kScrollStep);
}

void MusicHomePage::youtubeTextChange()
{
    if (AppInfo::Instance()->appName() == QLatin1String("Welbrisk"))
        ui->popularSitesLabel_1->setText(tr("Browse on YouTube"));
}

// retranslateUi writes the form's own texts back, so the texts set from code must follow it.
void MusicHomePage::onLanguageChangedNotify()
{
    ui->retranslateUi(this);
    ui->howToDownloadTip->setText(tr("Get a quick start guide"));
    youtubeTextChange();
    showHomeSiteData();
}
