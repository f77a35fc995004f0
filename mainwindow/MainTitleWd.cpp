/*
 * Turns clicks and typing in the bar at the top of the main window into signals, dialogs and menu
 * actions, and keeps its buttons and texts in step with account state and language. Searches leave
 * through searchKeyword, whether typed or handed over by the paste-link dialog. Clipboard text
 * goes through readClipboard, which caches the split links in m_watched; timeOut compares them
 * with m_pastedUrls, the links already offered, before it opens that dialog. A language choice
 * runs from a menu slot through the kLanguages table to onUseLang, which resizeEvent calls as
 * well. The form has to be set up before any other step, since nearly all of them reach into ui.
 */
#include "mainwindow/MainTitleWd.h"
#include "ui_MainTitleWd.h"

#include "account/UcNormal.h"
#include "account/User.h"
#include "browser/WebBridge.h"
#include "core/AppColor.h"
#include "core/AppInfo.h"
#include "core/AppUrl.h"
#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/GAnalytics.h"
#include "core/LinkHelpers.h"
#include "core/LinkTranslatorManage.h"
#include "core/StoragePath.h"
#include "downloads/PasteUrlDialog.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "mainwindow/OptionLangStyle.h"
#include "mainwindow/Pages.h"
#include "settings/Upgrade.h"
#include "settings/UpgradeChecking.h"
#include "settings/UpgradeProgress10Dlg.h"
#include "widgets/BaseDialog.h"
#include "widgets/DialogPlacement.h"
#include "widgets/ModalAnswer.h"
#include "widgets/TranslateHelpDialog.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

namespace {

// The bar's own texts share the form's translation context.
const char *const kContext = "TitleWd";

// QT_TRANSLATE_NOOP only marks a text for the translation tools and leaves the English in place;
// the lookup happens in translated(). The context written in each macro has to equal kContext, or
// that lookup finds no entry.
const char *const kLogin = QT_TRANSLATE_NOOP("TitleWd", "Login");
const char *const kPasteUrl = QT_TRANSLATE_NOOP("TitleWd", "Paste URL");
const char *const kMinimize = QT_TRANSLATE_NOOP("TitleWd", "Minimize");
const char *const kMaximize = QT_TRANSLATE_NOOP("TitleWd", "Maximize");
const char *const kRestore = QT_TRANSLATE_NOOP("TitleWd", "Restore");
const char *const kClose = QT_TRANSLATE_NOOP("TitleWd", "Close");
const char *const kLanguage = QT_TRANSLATE_NOOP("TitleWd", "Language");
const char *const kSettings = QT_TRANSLATE_NOOP("TitleWd", "Settings");
const char *const kHelpCenter = QT_TRANSLATE_NOOP("TitleWd", "Help Center");
const char *const kCheckForUpdates = QT_TRANSLATE_NOOP("TitleWd", "Check for Updates");
const char *const kAbout = QT_TRANSLATE_NOOP("TitleWd", "About");
// The application name replaces %1 after translation, so a translated text has to keep the place
// marker.
const char *const kAboutApp = QT_TRANSLATE_NOOP("TitleWd", "About %1");

// Looks the text up at the moment of the call, so a later call follows a language change. Where no
// translation is installed for the text, Qt gives back the English source.
QString translated(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

// The interface languages: menu text (shown untranslated), code, the slot
// that applies it and the analytics label. The last two are not in the menu.
struct Language
{
    // UTF-8 text. A null pointer keeps the language out of the menu, while its slot goes on
    // working.
    const char *menuText;
    // Passed to onUseLang, and compared character by character with the stored code to find the
    // entry that gets the check icon.
    const char *code;
    // The key languageOf searches by. It has to be different in each row, since the first match
    // wins.
    void (MainTitleWd::*slot)();
    const char *label;
};

// The order of the rows is the order of the menu entries.
const Language kLanguages[] = {
    {"English", "en", &MainTitleWd::onMenuLangEng, "English"},
    {"Italiano", "it", &MainTitleWd::onMenuLangIt, "Italian"},
    {"Deutsch", "de", &MainTitleWd::onMenuLangDe, "German"},
    {"Français", "fr", &MainTitleWd::onMenuLangFr, "French"},
    {"Português", "pt", &MainTitleWd::onMenuLangPr, "Portuguese"},
    {"Polski", "pl", &MainTitleWd::onMenuLangPo, "Polish"},
    {"Español", "es", &MainTitleWd::onMenuLangEs, "Spanish"},
    {"日本語", "ja", &MainTitleWd::onMenuLangJp, "Japanese"},
    {"한국어", "ko", &MainTitleWd::onMenuLangKorean, "Korean"},
    {"中文简体", "zh-cn", &MainTitleWd::onMenuLangSimplifiedChina, "Chinese_CN"},
    {"中文繁鱧", "zh-tw", &MainTitleWd::onMenuLangTraditionalChina, "Chinese_TC"},
    {nullptr, "sv", &MainTitleWd::onMenuLangSv, "Swiss"},
    {nullptr, "nl", &MainTitleWd::onMenuLangNe, "Dutch"},
};

// Finds the row by comparing member pointers. The reference points into the static table, so it
// stays good for the whole run.
const Language &languageOf(void (MainTitleWd::*slot)())
{
    for (const Language &language : kLanguages) {
        if (language.slot == slot)
            return language;
    }
    // Reaching this is undefined behaviour, so a new slot that calls useLangFromMenu needs its row
    // in kLanguages first.
    Q_UNREACHABLE();
}

QString windowButtonStyle(const QString &objectName, const QString &image)
{
    const QString folder = QStringLiteral(":/image/title_tool/%1/").arg(QStringLiteral("songvane"));
    // The three-argument arg() fills all the markers in one pass, so a marker may be repeated and
    // the inserted texts are not searched for markers again.
    return QStringLiteral("QPushButton#%1{border-radius:4px;background:transparent;border-image:url(\"%2nav_%3@2x.png\");}"
                          "QPushButton#%1:hover{border-image:url(\"%2nav_%3_hover@2x.png\");}"
                          "QPushButton#%1:pressed{border-image:url(\"%2nav_%3_hover_main@2x.png\");}")
        .arg(objectName, folder, image);
}

} // namespace

MainTitleWd::MainTitleWd(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TitleWd)
{
    // Kept as given, so the paste-link dialog still opens over this widget if the bar gets another
    // parent later. It is a raw pointer: the host has to outlive the bar's use of it.
    m_host = parent;
    ui->setupUi(this);
    setMouseTracking(true);

    ui->title_minbtn->hide();
    ui->title_closebtn->hide();
    ui->title_maxbtn->hide();
    ui->title_resbtn->hide();

    initSkin();
    setCursor(Qt::ArrowCursor);

    // Called by hand for the first state, because the signal connected further down reports later
    // changes only.
    onUserInfoUpdate();

    // Links already on the clipboard at start-up count as offered, so the first pass of timeOut
    // opens no dialog for them.
    saveClipboardTextToPastedUrl();

    ui->title_searchedit->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = ui->title_searchedit->palette();
    // Changes the placeholder role alone; typed text keeps its colour.
    palette.setColor(QPalette::PlaceholderText, QColor(QStringLiteral("#9C9C9C")));
    ui->title_searchedit->setPalette(palette);
    const QPixmap paste(QStringLiteral(":/image/nav_paste.png"));
    ui->title_pasteBtn->setNormalIcon(paste);
    ui->title_pasteBtn->setClickedIcon(paste);
    ui->title_pasteBtn->setHoverIcon(paste);
    ui->title_pasteBtn->setDisableIcon(paste);
    ui->title_pasteBtn->setIcon(QIcon(paste));
    ui->appTitle->setText(AppInfo::Instance()->appName());
    ui->label_logo->setPixmap(QPixmap(QStringLiteral(":/image/logo/%1/title_logo.png").arg(QStringLiteral("songvane"))));
    ui->appVersion->setText(AppInfo::Instance()->appVersion());

    connect(ui->title_pasteBtn, &QPushButton::clicked, this, &MainTitleWd::onPasteAndQuery);
    connect(ui->title_optbtn, &QPushButton::clicked, this, &MainTitleWd::onOptBtnClicked);
    connect(ui->title_minbtn, &QPushButton::clicked, this, &MainTitleWd::onMinBtnClicked);
    connect(ui->title_maxbtn, &QPushButton::clicked, this, &MainTitleWd::onMaxBtnClicked);
    connect(ui->title_resbtn, &QPushButton::clicked, this, &MainTitleWd::onResBtnClicked);
    connect(ui->title_closebtn, &QPushButton::clicked, this, &MainTitleWd::onCloseBtnClicked);
    connect(ui->title_question_btn, &QPushButton::clicked, this, &MainTitleWd::onHelpClicked);
    // Signal to signal: the bar does nothing itself here, and the main window opens the log-in
    // dialog.
    connect(ui->title_login2btn, &QPushButton::clicked, this, &MainTitleWd::sLoginBtnClicked);
    connect(ui->title_userbtn, &QPushButton::clicked, this, &MainTitleWd::onUserBtnClicked);

    // textEdited reports the user's typing but not setText() or clear(). Text set by code
    // therefore asks for no suggestions, and the methods that set it have to update the clear
    // button themselves.
    connect(ui->title_searchedit, &QLineEdit::textEdited, this, &MainTitleWd::onSearchKeyword);
    connect(ui->title_searchedit, &QLineEdit::returnPressed, this, &MainTitleWd::onSearchEditReturnPressed);
    // Two signals lead to one slot, so it can run twice in a row; it only sets the same state
    // again and repeats the history request.
    connect(ui->title_searchedit, &FocusLineEdit::sFocus, this, &MainTitleWd::onSearchEditFocused);
    connect(ui->title_searchedit, &FocusLineEdit::clicked, this, &MainTitleWd::onSearchEditFocused);
    connect(ui->title_searchedit, &FocusLineEdit::sUnfocus, this, &MainTitleWd::onSearchEditUnfocused);
    connect(ui->title_enterbtn, &QPushButton::clicked, this, &MainTitleWd::onSearchEditReturnPressed);
    connect(ui->title_clearbtn, &QPushButton::clicked, this, &MainTitleWd::onClearSearchEdit);

    if (WebBridge *bridge = WebBridge::Instance()) {
        connect(bridge, &WebBridge::sShowCurrentPageHistory, this, &MainTitleWd::onShowCurrentPageHistory);
        connect(bridge, &WebBridge::pageActionChanged, this, &MainTitleWd::onPageActionChanged);
    }
    connect(User::Instance(), &User::sUserInfoUpdate, this, &MainTitleWd::onUserInfoUpdate);

    ui->title_clearbtn->hide();

    // The window is looked up once, here. The host must already sit inside its BaseDialog when the
    // bar is built, or the maximise and restore buttons get no state reports.
    if (auto *window = qobject_cast<BaseDialog *>(this->window()))
        connect(window, &BaseDialog::windowShowState, this, &MainTitleWd::onWindowShowState);

    // Inside a constructor the virtual call resolves to this class's version, so an override in a
    // subclass would not run here.
    onLanguageChangedNotify();

    // Appended to the form's own rules instead of replacing them; where both set the same property
    // with equal weight, the later rule wins.
    ui->title_pasteWidget->setStyleSheet(
        ui->title_pasteWidget->styleSheet()
        + QStringLiteral("QPushButton#title_pasteBtn { background: %1; color: %3;font-size:14px;font-weight:460;;}"
                         "QPushButton#title_pasteBtn:hover { background: %2; }")
              .arg(QStringLiteral("rgba(83, 170, 255, 1)"), QStringLiteral("rgba(83, 170, 255, 1)"),
                   AppColor::Instance()->navPasteButtonText()));

    ui->title_pasteWidget->hide();
    ui->title_searchedit->hide();
}

MainTitleWd::~MainTitleWd()
{
    // Destroyed while shown as a window of its own, ~QWidget takes the focus
    // from the search box once this bar is a bare QWidget and its form is
    // freed: the box's focus-out must not reach a slot of this class then.
    ui->title_searchedit->disconnect(this);
    delete ui;
}

void MainTitleWd::initSkin()
{
    ui->title_closebtn->setStyleSheet(windowButtonStyle(QStringLiteral("title_closebtn"), QStringLiteral("close")));
    ui->title_maxbtn->setStyleSheet(windowButtonStyle(QStringLiteral("title_maxbtn"), QStringLiteral("max")));
    ui->title_minbtn->setStyleSheet(windowButtonStyle(QStringLiteral("title_minbtn"), QStringLiteral("min")));
    ui->title_optbtn->setStyleSheet(windowButtonStyle(QStringLiteral("title_optbtn"), QStringLiteral("option")));
    ui->title_resbtn->setStyleSheet(windowButtonStyle(QStringLiteral("title_resbtn"), QStringLiteral("restore")));
}

void MainTitleWd::setVersion(const QString &version)
{
    ui->appVersion->setText(version);
}

// The form owns the box. The pointer is good for as long as the bar lives, and callers must not
// delete it.
FocusLineEdit *MainTitleWd::searchEditWd() const
{
    return ui->title_searchedit;
}

// ---- account area, help, window buttons ----

void MainTitleWd::onUserInfoUpdate(int type)
{
    Q_UNUSED(type)
    if (AppInfo::Instance()->hideUser()) {
        // Both buttons go, and the early return keeps the account state from bringing one of them
        // back.
        ui->title_login2btn->hide();
        ui->title_userbtn->hide();
        return;
    }
    const int state = User::Instance()->accountState();
    // Every state other than 1 and 2 counts as signed out, so exactly one of the two buttons is
    // shown.
    const bool signedIn = state == 1 || state == 2;
    ui->title_login2btn->setVisible(!signedIn);
    ui->title_userbtn->setVisible(signedIn);
}

// With the button at (1900, 40), 30 high, a pop-up 300 wide and 1920 available, the start is
// (1740, 80). The right edge 1740 + 300 - 1 = 2039 passes 1920 by 119, so x becomes 1621. With the
// button at x = 1700 the excess is negative and nothing moves.
QPoint MainTitleWd::accountPopupPos(const QPoint &buttonGlobal, int buttonHeight, int popupWidth, int availableWidth)
{
    QPoint pos(buttonGlobal.x() - 160, buttonGlobal.y() + buttonHeight + 10);
    const int excess = pos.x() + popupWidth - 1 - availableWidth;
    if (excess > 0)
        pos.rx() -= excess;
    return pos;
}

void MainTitleWd::onUserBtnClicked()
{
    // pos() is relative to the button's parent, so it has to be mapped through title_userwd and
    // not through the bar.
    const QPoint global = ui->title_userwd->mapToGlobal(ui->title_userbtn->pos());
    auto *popup = new UcNormal(this);
    connect(popup, &UcNormal::sChangePwd, this, &MainTitleWd::sChangePwd);
    // Placed twice: roughly before it is shown, then again with the width it has once show() has
    // run.
    popup->move(global.x() - 160, global.y() + ui->title_userbtn->height() + 10);
    popup->show();
    const int available = QGuiApplication::primaryScreen()->availableGeometry().width();
    popup->move(accountPopupPos(global, ui->title_userbtn->height(), popup->width(), available));
}

void MainTitleWd::onHelpClicked()
{
    // The fragment is simply appended, so the configured address must not carry one of its own.
    open_url(LRCUrlConfig::Instance()->helpUrl() + QStringLiteral("#h2-2"));
}

void MainTitleWd::onHelpTranslateDialog()
{
    TranslateHelpDialog dialog(window());
    ModalAnswer::exec(&dialog);
}

void MainTitleWd::onMinBtnClicked()
{
    if (QWidget *window = this->window())
        window->showMinimized();
}

void MainTitleWd::onMaxBtnClicked()
{
    // The buttons swap at once, and onWindowShowState sets them again when the window reports its
    // state. The call on the window is the same one onResBtnClicked makes.
    ui->title_maxbtn->hide();
    ui->title_resbtn->show();
    if (auto *window = qobject_cast<BaseDialog *>(this->window()))
        window->maximizedOrNormalWindow();
}

void MainTitleWd::onResBtnClicked()
{
    ui->title_maxbtn->show();
    ui->title_resbtn->hide();
    if (auto *window = qobject_cast<BaseDialog *>(this->window()))
        window->maximizedOrNormalWindow();
}

void MainTitleWd::onCloseBtnClicked()
{
    // close() goes through the window's close event, which may refuse it; the bar does not look at
    // the answer.
    if (QWidget *window = this->window())
        window->close();
}

void MainTitleWd::onWindowShowState(bool showmax)
{
    ui->title_resbtn->setVisible(showmax);
    ui->title_maxbtn->setVisible(!showmax);
}

void MainTitleWd::calcParent()
{
    if (m_host)
        return;
}

void MainTitleWd::onShowCurrentPageHistory(int nPageId, bool bShow)
{
    Q_UNUSED(bShow)
    // The bar has no back or forward buttons: the answers are not used.
    if (WebBridge *bridge = WebBridge::Instance()) {
        bridge->canGoBack(nPageId);
        bridge->canGoForward(nPageId);
    }
}

void MainTitleWd::onPageActionChanged(int pageId, int action)
{
    Q_UNUSED(pageId)
    Q_UNUSED(action)
}

void MainTitleWd::onPreBtnEnable(bool enable)
{
    // Without effect, but the main window connects hasPreQueue to this slot and hasBackQueue to
    // the next, so both have to exist.
    Q_UNUSED(enable)
}

void MainTitleWd::onBackBtnEnable(bool enable)
{
    Q_UNUSED(enable)
}

void MainTitleWd::onReadClipboard()
{
}

void MainTitleWd::resizeEvent(QResizeEvent *event)
{
    // Each resize runs the whole of onUseLang, analytics event included, so work added there also
    // runs while the user drags the window edge.
    onUseLang(StoragePath::getLang());
    // The open menu was placed from the button's earlier position, so it closes instead of staying
    // behind. The pointer is null until the first click on the options button.
    if (m_optionMenu && m_optionMenu->isVisible())
        m_optionMenu->hide();
    QWidget::resizeEvent(event);
}

// ---- options menu and interface language ----

void MainTitleWd::onOptBtnClicked()
{
    qDebug() << "opt btn clicked\n";
    // The stored code only decides which entry gets the check icon; an empty one counts as
    // English.
    QString stored = StoragePath::lan(QString());
    if (stored.isEmpty())
        stored = QStringLiteral("en");

    // A new menu per click picks up the present language and brand texts. The QPointer follows the
    // newest one, which is what resizeEvent hides.
    m_optionMenu = new QMenu(this);
    m_optionMenu->setObjectName(QStringLiteral("option_menu"));

    // Built on every click as the bar offers it, but not part of the options
    // menu; it and its style live until the application ends.
    auto *langMenu = new QMenu(translated(kLanguage));
    langMenu->setObjectName(QStringLiteral("option_menu_lang"));
    langMenu->setIcon(QIcon(QStringLiteral(":/image/opt_lang@2x.png")));
    langMenu->setStyle(new OptionLangStyle());
    langMenu->setStyleSheet(
        langMenu->styleSheet()
        + QStringLiteral("QMenu#option_menu_lang::item:checked { height: 33px; background: %1; font-size: 14px; "
                         "font-family: 'Open Sans'; font-weight: 400; color: %3; }"
                         "QMenu#option_menu_lang::item:checked:hover { background: %2; }")
              .arg(AppColor::Instance()->menuHelpTranslate(), AppColor::Instance()->menuHelpTranslateHover(),
                   QStringLiteral("rgba(28, 141, 252, 1)")));
    // Finds the last row that makes an entry, so that no separator follows it. The two rows at the
    // end of the table have no menu text, which leaves "zh-tw" as the last: eleven entries, ten
    // separators.
    const Language *last = nullptr;
    for (const Language &language : kLanguages) {
        if (language.menuText)
            last = &language;
    }
    for (const Language &language : kLanguages) {
        if (!language.menuText)
            continue;
        auto *action = new QAction(QString::fromUtf8(language.menuText), this);
        if (stored == QLatin1String(language.code))
            action->setIcon(QIcon(QStringLiteral(":/image/opt_lang_checked@2x.png")));
        // The member pointer from the table is connected directly, so a new menu language needs a
        // slot and a row but no change here.
        connect(action, &QAction::triggered, this, language.slot);
        langMenu->addAction(action);
        if (&language != last)
            langMenu->addSeparator();
    }

    auto *settings = new QAction(QIcon(QStringLiteral(":/image/opt_settings@2x.png")), translated(kSettings), this);
    connect(settings, &QAction::triggered, this, &MainTitleWd::onOpenSettingPage);
    auto *help = new QAction(QIcon(QStringLiteral(":/image/opt_help@2x.png")), translated(kHelpCenter), this);
    connect(help, &QAction::triggered, this, &MainTitleWd::onOpenHelpCenter);
    auto *update = new QAction(QIcon(QStringLiteral(":/image/opt_update@2x.png")), translated(kCheckForUpdates), this);
    connect(update, &QAction::triggered, this, &MainTitleWd::onOptCheckUpdate);
    const QString aboutText = AppUrl::Instance()->useOemSitePage()
                                  ? translated(kAboutApp).arg(AppInfo::Instance()->appName())
                                  : translated(kAbout);
    auto *about = new QAction(QIcon(QStringLiteral(":/image/opt_about@2x.png")), aboutText, this);
    connect(about, &QAction::triggered, this, &MainTitleWd::onOptAbout);

    m_optionMenu->addAction(settings);
    m_optionMenu->addSeparator();
    m_optionMenu->addAction(help);
    m_optionMenu->addSeparator();
    m_optionMenu->addAction(update);
    m_optionMenu->addSeparator();
    m_optionMenu->addAction(about);

    // These coordinates are relative to title_userwd, hence the mapping through it.
    // QRect::bottom() is y + height - 1: a button at (200, 9) that is 30 high has bottom 38 and
    // puts the menu at (60, 68).
    const QRect button = ui->title_optbtn->geometry();
    // popup() returns at once, unlike exec(), so the menu has to be on the heap to outlive this
    // call.
    m_optionMenu->popup(ui->title_userwd->mapToGlobal(QPoint(button.x() - 140, button.bottom() + 30)));
}

void MainTitleWd::onOpenSettingPage()
{
    emit sShowSettingPage();
}

void MainTitleWd::onOpenHelpCenter()
{
    Pages::Instance()->gotoHelp();
}

void MainTitleWd::onOptCheckUpdate()
{
    // While an upgrade runs, the checking dialog belongs to the progress window. If that window
    // does not exist, the click has no effect, and no second check starts.
    if (Upgrade::isUpgrading()) {
        if (UpgradeProgress10Dlg *progress = UpgradeProgress10Dlg::Instance()) {
            progress->goToFront();
            // Over the installer window it brought to the front, as from the
            // menu bar.
            UpgradeChecking checking(1, progress);
            ModalAnswer::exec(&checking);
        }
        return;
    }
    // A stack object with a parent: it is destroyed at the end of this scope, and the parent must
    // not go before that.
    UpgradeChecking checking(0, this);
    ModalAnswer::exec(&checking);
}

void MainTitleWd::onOptAbout()
{
    Pages::Instance()->openAboutDialog();
}

void MainTitleWd::onUseLang(QString lan)
{
    if (lan.isEmpty())
        lan = QStringLiteral("en");
    // What lan() returns, and not the argument, goes on to the translator, the web pages and the
    // analytics, so all three get the same code.
    const QString code = StoragePath::lan(lan);
    LinkTranslatorManage::Instance()->changeLanguage(code);
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->changeLanguage(code);
    WebBridge::collectGaEvent(12, code);
}

void MainTitleWd::useLangFromMenu(void (MainTitleWd::*slot)())
{
    // The slot's own address is the key. onMenuLangJp, for example, finds "ja" to apply and
    // "Japanese" for the analytics event, which is sent after the language has been applied.
    const Language &language = languageOf(slot);
    onUseLang(QLatin1String(language.code));
    GAnalytics::instance()->sendEvent(QStringLiteral("User"), QStringLiteral("set_language"),
                                      QStringLiteral("language_id"), QLatin1String(language.label));
}

// This slot and the ones after it take no argument, as they are connected to QAction::triggered.
// Each has to pass its own address; another slot's address would apply that slot's language.
void MainTitleWd::onMenuLangEng()
{
    useLangFromMenu(&MainTitleWd::onMenuLangEng);
}

void MainTitleWd::onMenuLangIt()
{
    useLangFromMenu(&MainTitleWd::onMenuLangIt);
}

void MainTitleWd::onMenuLangDe()
{
    useLangFromMenu(&MainTitleWd::onMenuLangDe);
}

void MainTitleWd::onMenuLangFr()
{
    useLangFromMenu(&MainTitleWd::onMenuLangFr);
}

void MainTitleWd::onMenuLangPr()
{
    useLangFromMenu(&MainTitleWd::onMenuLangPr);
}

void MainTitleWd::onMenuLangPo()
{
    useLangFromMenu(&MainTitleWd::onMenuLangPo);
}

void MainTitleWd::onMenuLangEs()
{
    useLangFromMenu(&MainTitleWd::onMenuLangEs);
}

void MainTitleWd::onMenuLangJp()
{
    useLangFromMenu(&MainTitleWd::onMenuLangJp);
}

void MainTitleWd::onMenuLangKorean()
{
    useLangFromMenu(&MainTitleWd::onMenuLangKorean);
}

void MainTitleWd::onMenuLangSimplifiedChina()
{
    useLangFromMenu(&MainTitleWd::onMenuLangSimplifiedChina);
}

void MainTitleWd::onMenuLangTraditionalChina()
{
    useLangFromMenu(&MainTitleWd::onMenuLangTraditionalChina);
}

// No menu entry leads here, because the row has no menu text; the table still supplies the code
// "sv".
void MainTitleWd::onMenuLangSv()
{
    useLangFromMenu(&MainTitleWd::onMenuLangSv);
}

void MainTitleWd::onMenuLangNe()
{
    useLangFromMenu(&MainTitleWd::onMenuLangNe);
}


void MainTitleWd::onLanguageChangedNotify()
{
    // Comes first: it rewrites the texts set in the form, and the lines below then put their own
    // on top.
    ui->retranslateUi(this);
    m_loginText = translated(kLogin);
    if (!m_loginText.isEmpty())
        ui->title_login2btn->setText(QCoreApplication::translate(kContext, m_loginText.toUtf8().constData()));
    ui->title_pasteBtn->setToolTip(format_tooltip_text(translated(kPasteUrl)));
    ui->title_minbtn->setToolTip(format_tooltip_text(translated(kMinimize)));
    ui->title_maxbtn->setToolTip(format_tooltip_text(translated(kMaximize)));
    ui->title_resbtn->setToolTip(format_tooltip_text(translated(kRestore)));
    ui->title_closebtn->setToolTip(format_tooltip_text(translated(kClose)));
}

// ---- clipboard watch and paste-link hand-off ----

namespace {
const QRect kBadgeRect(19, 4, 8, 8);
} // namespace

// Two links A and B give the joined form "A\nB\n", so it is empty exactly when no link was found.
// The reference is to m_watched, which the next call may change: copy what has to last.
const MainTitleWd::WatchedClipboard &MainTitleWd::readClipboard()
{
    const QString text = clipboard_text();
    // Compares the raw text, so a change notice with the same text splits nothing and keeps the
    // answer in supported.
    if (text != m_watched.text) {
        m_watched.text = text;
        m_watched.links = format_urls_text_keepall(text.trimmed());
        m_watched.joined.clear();
        for (const QString &link : qAsConst(m_watched.links))
            m_watched.joined += link + QLatin1Char('\n');
        // Reset together with the links, or the answer for the earlier ones would be taken for the
        // new.
        m_watched.supported = -1;
    }
    return m_watched;
}

void MainTitleWd::timeOut()
{
    readClipboard();
    // Stops for a clipboard without links, for links already offered and while _bOpen is set. The
    // last matters because the dialog's modal loop goes on delivering clipboard changes, which
    // would open a second dialog on top. Comparing the joined links means that other words around
    // the same links do not count as new.
    if (m_watched.joined.isEmpty() || m_watched.joined == m_pastedUrls || PasteUrlDialog::_bOpen) {
        ui->title_pasteBtn->showRedPoint(false, kBadgeRect);
        return;
    }
    // The site answers for an unchanged clipboard are kept: a large text of
    // unsupported links is asked about once, not twice a second.
    if (m_watched.supported < 0) {
        Quarrioutil *wrapper = Quarrioutil::Instance();
        // Set before the loop, so that "none supported" is remembered too. One accepted link is
        // enough and ends the search.
        m_watched.supported = 0;
        for (const QString &link : qAsConst(m_watched.links)) {
            if (wrapper && wrapper->IsUrlInSupportedSites(link)) {
                m_watched.supported = 1;
                break;
            }
        }
    }
    if (m_watched.supported == 0)
        return;
    // Shown before the setting is read: switching off the automatic dialog leaves the red point as
    // the only hint.
    ui->title_pasteBtn->showRedPoint(true, kBadgeRect);
    if (Config::Instance()->getPasteUrlNoAutoClipboard())
        return;
    {
        // The block destroys the dialog before the event is sent and the links are marked as
        // offered.
        PasteUrlDialog dialog(m_host);
        dialog.setUrls(m_watched.text.trimmed());
        connect(&dialog, &PasteUrlDialog::sSearchUrl, this, &MainTitleWd::onSearchPlaylistUrl);
        // Comes after setUrls, because placing starts with adjustSize(), which has to see the
        // final content.
        placePasteDialog(&dialog);
        ModalAnswer::exec(&dialog);
    }
    GAnalytics::instance()->sendEvent(QStringLiteral("User"), QStringLiteral("paste_url_popup"),
                                      QStringLiteral("auto_popup"), QStringLiteral("1"));
    // Reads the clipboard again after the dialog has closed, so links copied while it was open
    // count as offered as well.
    saveClipboardTextToPastedUrl();
}

void MainTitleWd::saveClipboardTextToPastedUrl()
{
    m_pastedUrls = readClipboard().joined;
}

void MainTitleWd::onPasteAndQuery()
{
    GAnalytics::instance()->sendEvent(QStringLiteral("paste_url_button"));
    const QString text = clipboard_text().trimmed();
    {
        PasteUrlDialog dialog(m_host);
        // A point inside the paste button, 50 from its left and 15 from its top, in screen
        // coordinates.
        dialog.setAnimationStartPos(ui->title_pasteBtn->mapToGlobal(QPoint(50, 15)));
        // Without a link on the clipboard the dialog still opens, just with nothing filled in.
        if (contains_url(text))
            dialog.setUrls(text);
        connect(&dialog, &PasteUrlDialog::sSearchUrl, this, &MainTitleWd::onSearchPlaylistUrl);
        // Only the dialog opened on demand can lead to the settings page; the automatic one has no
        // such connection.
        connect(&dialog, &PasteUrlDialog::sShowSettingPage, this, &MainTitleWd::sShowSettingPage);
        placePasteDialog(&dialog);
        ModalAnswer::exec(&dialog);
    }
    // Links seen in the dialog on demand are not offered again by timeOut.
    saveClipboardTextToPastedUrl();
}

void MainTitleWd::placePasteDialog(QWidget *dialog) const
{
    dialog->adjustSize();
    // The function below is handed over and may run later, so it watches the host through a
    // QPointer and gives an empty rectangle once the host is gone. A bar without a parent serves
    // as its own host.
    QPointer<const QWidget> host = m_host ? m_host : static_cast<const QWidget *>(this);
    // Across the host, its middle 315 pixels below the host's top.
    keepOverArea(dialog, [host] {
        return host ? QRect(host->mapToGlobal(QPoint(0, 0)), QSize(host->width(), 630)) : QRect();
    });
}

void MainTitleWd::onSearchPlaylistUrl(QString url)
{
    // A direct connection: the main window starts the whole search, its question about playlists
    // included, before the box shows the link.
    emit searchKeyword(url);
    setSearchText(url);
}

// ---- search box ----

void MainTitleWd::onSearchKeyword(QString txt)
{
    // Judged on the trimmed text, while the request below is judged on the raw one. Two spaces
    // hide the clear button yet still ask for suggestions; the main window drops that answer
    // because the box holds no words.
    ui->title_clearbtn->setVisible(!txt.trimmed().isEmpty());
    if (!txt.isEmpty()) {
        if (AppInfo::Instance()->appName() != QLatin1String("Nuvotta") && Quarrioutil::Instance())
            Quarrioutil::Instance()->Associate(txt);
    } else {
        emit showAssociate(false);
    }
}

void MainTitleWd::onSearchEditFocused()
{
    focusSearchEditWd(true);
    // The answer comes back through sAssociateHistory to the main window, which shows it only if
    // the box still has the focus.
    if (Quarrioutil::Instance())
        Quarrioutil::Instance()->AssociateHistory();
}

void MainTitleWd::onSearchEditUnfocused()
{
    // The list stays for another 200 ms, so that a click which ends the focus can still land on
    // one of its entries. With the bar as context, the call is dropped if the bar is destroyed
    // first.
    QTimer::singleShot(200, this, [this]() { emit showAssociate(false); });
    focusSearchEditWd(false);
}

void MainTitleWd::onSearchEditReturnPressed()
{
    // Run although the box may keep the keyboard focus: the box narrows and the suggestion list
    // goes, even when the text is empty and no search follows.
    onSearchEditUnfocused();
    // Trims the ends and joins inner white space: "  a   b " becomes "a b".
    const QString text = ui->title_searchedit->text().simplified();
    if (text.isEmpty())
        return;
    GAnalytics::instance()->sendEvent(QStringLiteral("User"), QStringLiteral("search"), QStringLiteral("search_type"),
                                      is_url(text) ? QStringLiteral("url") : QStringLiteral("keywords"));
    GAnalytics::instance()->sendEvent(QStringLiteral("User"), QStringLiteral("search"), QStringLiteral("search_id"),
                                      QStringLiteral("header"));
    emit searchKeyword(text);
}

void MainTitleWd::setSearchText(QString text)
{
    ui->title_searchedit->setText(text);
    ui->title_clearbtn->setVisible(!text.isEmpty());
    // Puts the cursor at the start, so a link longer than the box shows its beginning and not its
    // end.
    if (is_url(text))
        ui->title_searchedit->setCursorPosition(0);
}

void MainTitleWd::onClearSearchEdit()
{
    ui->title_searchedit->clear();
    ui->title_clearbtn->hide();
}

void MainTitleWd::onOtherSearchTextChanged(QString txt)
{
    setSearchText(txt);
    ui->title_clearbtn->setVisible(!txt.isEmpty());
    // If the box had the focus, losing it runs onSearchEditUnfocused, which narrows the box and
    // hides the suggestions.
    ui->title_searchedit->clearFocus();
}

void MainTitleWd::focusSearchEditWd(bool focus)
{
    // The paste area makes room while the box grows from 240 to 420 pixels, and returns when it
    // shrinks.
    ui->title_pasteWidget->setVisible(!focus);
    ui->title_searchedit->setFixedWidth(focus ? 420 : 240);
    // While the box has the focus, the clear and enter buttons must not take it on a click; that
    // would run the unfocus handling in the middle of the user's typing.
    const Qt::FocusPolicy policy = focus ? Qt::NoFocus : Qt::StrongFocus;
    ui->title_clearbtn->setFocusPolicy(policy);
    ui->title_enterbtn->setFocusPolicy(policy);
}
