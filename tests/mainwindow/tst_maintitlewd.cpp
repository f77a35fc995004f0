// The title bar: what it shows after construction, the account area and its
// pop-up, help, the options menu and what its entries reach, the update
// check, and the interface language it stores, applies and re-translates.
#include "account/UcNormal.h"
#include "account/User.h"
#include "browser/WebBridge.h"
#include "core/AppInfo.h"
#include "core/Formatting.h"
#include "core/InitSkin.h"
#include "core/LinkTranslatorManage.h"
#include "core/StoragePath.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "mainwindow/MainTitleWd.h"
#include "mainwindow/OptionLangStyle.h"
#include "mainwindow/Pages.h"
#include "settings/Upgrade.h"
#include "settings/UpgradeChecking.h"
#include "settings/UpgradeProgress10Dlg.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/AccountRecord.h"
#include "tests/support/ClientConfigReply.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/BaseDialog.h"
#include "widgets/FocusLineEdit.h"
#include "widgets/ModalAnswer.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <memory>

using TestSupport::UrlCatcher;

namespace {

// A small German translation of the bar's texts.
class TitleTranslator : public QTranslator
{
public:
    // Qt takes a null string as "no translation" and asks the next installed translator, then
    // falls back to the source text. So the context test keeps texts outside the bar untouched,
    // and within the bar a text is looked up whole first and only then searched for a tooltip
    // word.
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        if (qstrcmp(context, "TitleWd") != 0)
            return QString();
        // The keys must match the source texts letter for letter. The table is built on the first
        // lookup and shared by later translator objects.
        static const QHash<QString, QString> words = {
            {"Login", "Anmelden"},       {"Paste URL", "URL einfügen"}, {"Minimize", "Minimieren"},
            {"Maximize", "Maximieren"},  {"Restore", "Wiederherstellen"}, {"Close", "Schließen"},
            {"Search or Paste URL", "Suchen oder URL einfügen"}};
        // Qt hands the source text over as UTF-8 bytes.
        const QString source = QString::fromUtf8(sourceText);
        if (words.contains(source))
            return words.value(source);
        // The form's rich-text tooltips: translate the word inside.
        if (source.contains(QLatin1String(">Account<")))
            return QString(source).replace(QLatin1String(">Account<"), QLatin1String(">Konto<"));
        // The angle brackets tie the match to a complete element text: ">Help<" becomes ">Hilfe<"
        // with the markup around it kept, while a plain "Help" or a longer "Help Center" stays as
        // it is.
        if (source.contains(QLatin1String(">Help<")))
            return QString(source).replace(QLatin1String(">Help<"), QLatin1String(">Hilfe<"));
        // Null rather than the source text, so that a text missing from the table counts as
        // untranslated.
        return QString();
    }
    // A translator that loaded no file calls itself empty, and installTranslator() then returns
    // false and sends no LanguageChange event. This one has its words in code, so it must say it
    // is filled.
    bool isEmpty() const override { return false; }
};

// A Qt message handler is a plain function pointer and carries no context, so the captured lines
// have to go to a global. Whoever installs the handler clears the list first.
QStringList g_messages;
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // While this handler is installed, messages are only collected; they are not passed on to the
    // previous handler.
    g_messages << message;
}

// A missing file gives the marker "<missing>", so a test that expects an empty file cannot pass
// just because the file was not written: QCOMPARE treats a null and an empty QString as equal.
QString languageFileContent()
{
    QFile file(StoragePath::languageFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(file.readAll());
}

// Separators become "-", so one list comparison checks the texts, their order and where the
// separators stand.
QStringList entriesOf(QMenu *menu)
{
    QStringList entries;
    for (QAction *action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return entries;
}

// The language menus have no parent, so findChildren() on the bar would miss them and the search
// goes over all widgets of the application. allWidgets() promises no order, so callers find a new
// menu by comparing lists taken before and after.
QList<QMenu *> languageMenus()
{
    QList<QMenu *> menus;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName() == QLatin1String("option_menu_lang"))
            menus << qobject_cast<QMenu *>(widget);
    }
    return menus;
}

} // namespace

// Each test gets a fresh window, host and bar from init(), while the library lives from
// initTestCase() to cleanupTestCase(). User, the stored language, jsInfo, urlInfo and the
// configuration are shared by the whole process, so a test that changes them relies on init(),
// cleanup() or its own last steps to put them back.
class TestMainTitleWd : public QObject
{
    Q_OBJECT

private:
    // The main window stands in as a base dialog; the bar sits in its host.
    std::unique_ptr<BaseDialog> m_window;
    // Owned by m_window through Qt's parent chain, as is the bar inside it. Both raw pointers are
    // valid only until cleanup() resets the window, and init() sets them again.
    QWidget *m_host = nullptr;
    MainTitleWd *m_bar = nullptr;
    // Made after the fake function table is set and destroyed before the table is taken out, so
    // the object works with the fake library for its whole life.
    std::unique_ptr<Quarrioutil> m_library;

    // Searches the bar's descendants by object name and type and gives null when either does not
    // match. The names passed in are therefore part of what these tests pin down.
    template <typename T> T *child(const char *name) const { return m_bar->findChild<T *>(QLatin1String(name)); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }

private slots:
    void initTestCase()
    {
        // The skin and the web bridge are set up once, before init() builds the first bar.
        QVERIFY(InitSkin());
        WebBridge::initWebBridge(nullptr);
        // An installer window's download goes to the fake library, as a
        // running download.
        FakeQuarrioLibrary::instance().reset();
        // Must come before the Quarrioutil below is constructed.
        Quarrioutil::setLibraryFunctions(&FakeQuarrioLibrary::instance().table());
        m_library.reset(new Quarrioutil);
    }

    void cleanupTestCase()
    {
        // The order matters: first the fake finishes its pending work, then the object using it
        // goes, and only then is the function table removed.
        FakeQuarrioLibrary::instance().waitIdle();
        m_library.reset();
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void init()
    {
        // Language tests leave other codes in the store, so each test starts from a stored "en".
        StoragePath::lan(QStringLiteral("en"));
        m_window.reset(new BaseDialog(nullptr, false));
        m_host = new QWidget(m_window.get());
        m_host->setObjectName(QStringLiteral("mainTitleWd"));
        // Without margins the bar fills the host, so a test can resize m_host and the layout
        // passes the new size on to the bar.
        auto *layout = new QHBoxLayout(m_host);
        layout->setContentsMargins(0, 0, 0, 0);
        m_bar = new MainTitleWd(m_host);
        layout->addWidget(m_bar);
        m_host->resize(1260, 48);
    }

    void cleanup()
    {
        // Destroys the host and the bar with the window. This comes before the sign-out below, so
        // that announcement no longer reaches this test's bar.
        m_window.reset();
        m_bar = nullptr;
        // jsInfo and urlInfo are global; a value left here would change the account area or the
        // options menu of the next test.
        jsInfo.remove(QStringLiteral("hideUser"));
        urlInfo.remove(QStringLiteral("useOemSitePage"));
        User::Instance()->updateUserInfo(0, QString());
    }

    // The window is not shown here, so isVisible() would be false for every child. isHidden()
    // tells whether the widget itself is hidden, which is what can be checked before showing.
    void construction()
    {
        for (const char *name : {"title_minbtn", "title_maxbtn", "title_resbtn", "title_closebtn"})
            QVERIFY2(button(name)->isHidden(), name);
        QVERIFY(child<QLineEdit>("title_searchedit")->isHidden());
        QVERIFY(child<QWidget>("title_pasteWidget")->isHidden());
        QVERIFY(!button("title_optbtn")->isHidden());
        QVERIFY(!button("title_question_btn")->isHidden());
        QVERIFY(!child<QLabel>("label_logo")->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(child<QLabel>("appTitle")->text(), QStringLiteral("Songvane"));
        QCOMPARE(child<QLabel>("appVersion")->text(), AppInfo::Instance()->appVersion());
        QCOMPARE(m_bar->objectName(), QStringLiteral("TitleWd"));

        // The brand styles of the five tool buttons parse.
        g_messages.clear();
        // Qt reports a broken style sheet only as a "Could not parse" warning, so the messages
        // have to be caught to make it a failure.
        const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
        // Polishing makes Qt parse and apply the style sheet now, without the button having to be
        // shown.
        for (const char *name : {"title_optbtn", "title_minbtn", "title_maxbtn", "title_resbtn", "title_closebtn"})
            button(name)->ensurePolished();
        // Restored before the checks, because a failing QVERIFY returns from the function at once
        // and would leave the recording handler installed.
        qInstallMessageHandler(previous);
        QVERIFY2(g_messages.filter(QStringLiteral("Could not parse")).isEmpty(), qPrintable(g_messages.join('\n')));
        QVERIFY(button("title_closebtn")->styleSheet().contains(
            QLatin1String(":/image/title_tool/songvane/nav_close_hover_main@2x.png")));
        QCOMPARE(m_bar->maximumHeight(), 48);

        m_bar->setVersion(QStringLiteral("9.9.9"));
        QCOMPARE(child<QLabel>("appVersion")->text(), QStringLiteral("9.9.9"));

        // The window buttons follow the window's state.
        emit m_window->windowShowState(true);
        // True stands for the maximized window: restore is offered and maximize is hidden. False
        // swaps them back, so just one of the two shows after either signal.
        QVERIFY(!button("title_resbtn")->isHidden());
        QVERIFY(button("title_maxbtn")->isHidden());
        emit m_window->windowShowState(false);
        QVERIFY(button("title_resbtn")->isHidden());
        QVERIFY(!button("title_maxbtn")->isHidden());
    }

    // Destroyed while shown on its own with the focus in the search box: the
    // box's focus-out on the way out must not reach the bar, whose form is
    // freed by then (a use-after-free under AddressSanitizer).
    void destroyedWhileTheSearchBoxHasFocus()
    {
        // Without a parent the bar is a window of its own, so it can be destroyed directly instead
        // of through m_window.
        auto bar = std::make_unique<MainTitleWd>();
        bar->resize(1260, 48);
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        // A widget has keyboard focus only in the active window, and a hidden one cannot take it.
        // Hence the activation, the show() and the wait for hasFocus() before the bar is
        // destroyed.
        QApplication::setActiveWindow(bar.get());
        FocusLineEdit *box = bar->searchEditWd();
        box->show();
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        // The destruction is itself the test; no check follows, since a late focus-out into freed
        // memory would end the run.
        bar.reset();
    }

    // state: 0 signs out, 2 signs in with a record; 1 and 7 are asked of a
    // signed-in model, which applies only 0 and 2 and so stays signed in.
    void accountArea_data()
    {
        // The two "hidden" rows expect neither button, whatever the sign-in state, because
        // hideUser removes the whole account area.
        QTest::addColumn<bool>("hideUser");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("loginShown");
        QTest::addColumn<bool>("userShown");
        QTest::newRow("signed out") << false << 0 << true << false;
        QTest::newRow("state 1 asked") << false << 1 << false << true;
        QTest::newRow("state 2") << false << 2 << false << true;
        QTest::newRow("another value asked") << false << 7 << false << true;
        QTest::newRow("hidden, signed out") << true << 0 << false << false;
        QTest::newRow("hidden, signed in") << true << 2 << false << false;
    }

    void accountArea()
    {
        QFETCH(bool, hideUser);
        QFETCH(int, state);
        QFETCH(bool, loginShown);
        QFETCH(bool, userShown);
        // The bar already exists at this point, so the new value has to take effect at the next
        // user announcement, not at construction.
        jsInfo.insert(QStringLiteral("hideUser"), hideUser);

        // The buttons swap at the next announcement.
        if (state == 0) {
            User::Instance()->updateUserInfo(0, QString());
        } else {
            // Signing in first gives the model a state to keep. In the row with 7, the update is
            // ignored by the model, the signal still carries 7, and the user button must stay
            // shown.
            signInWithRecord(QStringLiteral("Ada"));
            User::Instance()->updateUserInfo(state, QStringLiteral("Ada"));
            // Announced again with whatever state the model holds.
            emit User::Instance()->sUserInfoUpdate(state);
        }
        QCOMPARE(!button("title_login2btn")->isHidden(), loginShown);
        QCOMPARE(!button("title_userbtn")->isHidden(), userShown);

        // Signing out afterwards must bring the log-in button back exactly when the area is not
        // hidden, and must hide the user button in every row.
        User::Instance()->updateUserInfo(0, QString());
        QCOMPARE(!button("title_login2btn")->isHidden(), !hideUser);
        QVERIFY(button("title_userbtn")->isHidden());
    }

    void loginButtonIsTheSignal()
    {
        QSignalSpy login(m_bar, &MainTitleWd::sLoginBtnClicked);
        button("title_login2btn")->click();
        QCOMPARE(login.count(), 1);
    }

    // The x is the button's x less 160, and the y is the button's y plus its height plus 10. At
    // 500 this gives 340 and 10 + 28 + 10 = 48. At 1881 it gives 1721, whose right edge 1721 + 200
    // - 1 is just 1920 and stays. At 1900 the edge would be 1939, so x falls back to 1920 - 200 +
    // 1 = 1721.
    void accountPopupPlacement_data()
    {
        QTest::addColumn<QPoint>("button");
        QTest::addColumn<int>("popupWidth");
        QTest::addColumn<int>("available");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("room to the right") << QPoint(500, 10) << 200 << 1920 << QPoint(340, 48);
        QTest::newRow("right edge exactly at the border") << QPoint(1881, 10) << 200 << 1920 << QPoint(1721, 48);
        QTest::newRow("passes the border") << QPoint(1900, 10) << 200 << 1920 << QPoint(1721, 48);
    }

    // The placement is a static function of plain numbers, so the border cases need no window and
    // no particular screen. The fetched point named button hides the button() helper inside this
    // test.
    void accountPopupPlacement()
    {
        QFETCH(QPoint, button);
        QFETCH(int, popupWidth);
        QFETCH(int, available);
        QFETCH(QPoint, expected);
        QCOMPARE(MainTitleWd::accountPopupPos(button, 28, popupWidth, available), expected);
    }

    void accountPopup()
    {
        signInWithRecord(QStringLiteral("Ada"));
        m_window->show();
        QSignalSpy changePwd(m_bar, &MainTitleWd::sChangePwd);
        QPushButton *userBtn = button("title_userbtn");
        QWidget *userWd = child<QWidget>("title_userwd");
        // Shifts the window by the difference that puts the user button at global x 300, so the
        // pop-up's expected x is 140, away from the left edge of the screen.
        m_window->move(m_window->pos() + QPoint(300 - userWd->mapToGlobal(userBtn->pos()).x(), 0));
        const QPoint global = userWd->mapToGlobal(userBtn->pos());

        // Each click makes a new pop-up, and the first stays among the bar's children while it is
        // not closed. The last one found is taken as the newest.
        userBtn->click();
        userBtn->click();
        const QList<UcNormal *> popups = m_bar->findChildren<UcNormal *>();
        QCOMPARE(popups.size(), 2);
        UcNormal *popup = popups.last();
        QCOMPARE(popup->pos(), QPoint(global.x() - 160, global.y() + userBtn->height() + 10));

        // The pop-up's signal is emitted by hand to check that the bar passes it on as its own,
        // once.
        emit popup->sChangePwd();
        QCOMPARE(changePwd.count(), 1);

        // Near the screen's right edge the pop-up moves left until its right
        // edge meets the available width.
        const int available = QGuiApplication::primaryScreen()->availableGeometry().width();
        // The button was at global.x(), so this shift puts it 40 pixels left of the available
        // width. The unclamped pop-up would then start at available - 200, and a wider one than
        // 201 pixels has to be pulled back.
        m_window->move(m_window->pos() + QPoint(available - 40 - global.x(), 0));
        userBtn->click();
        UcNormal *moved = m_bar->findChildren<UcNormal *>().last();
        QVERIFY(moved != popup);
        // The right edge is the last pixel inside, hence the - 1, as in accountPopupPlacement().
        QCOMPARE(moved->x() + moved->width() - 1, available);
        QCOMPARE(moved->y(), userBtn->mapToGlobal(QPoint(0, 0)).y() + userBtn->height() + 10);
    }

    // A pop-up that closes is freed: opening and closing again and again
    // leaves the bar's children as they were.
    void accountPopupsAreFreed()
    {
        signInWithRecord(QStringLiteral("Ada"));
        m_window->show();
        QPushButton *userBtn = button("title_userbtn");
        // The list holds pointers in order, so the later comparison notices an extra child as well
        // as a missing or replaced one.
        const QObjectList before = m_bar->children();
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(userBtn, Qt::LeftButton);
            const QList<UcNormal *> popups = m_bar->findChildren<UcNormal *>();
            // Exactly one in each round: a second would be a leftover from the round before.
            QCOMPARE(popups.size(), 1);
            QVERIFY(popups.first()->isVisible());
            popups.first()->close();
            // A deferred deletion normally waits for control to return to the event loop. Sending
            // the DeferredDelete events here carries it out now, so the children can be compared
            // straight away.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(m_bar->children(), before);
        }
    }

    // The second row already has a fragment, yet "#h2-2" is still appended as plain text, giving
    // "#top#h2-2". The expected URL is built by the same joining and parsed in tolerant mode.
    void help_data()
    {
        QTest::addColumn<QString>("helpUrl");
        QTest::newRow("plain") << QStringLiteral("https://help.example/guide");
        QTest::newRow("with a fragment already") << QStringLiteral("https://help.example/guide#top");
        QTest::newRow("empty") << QString();
    }

    void help()
    {
        QFETCH(QString, helpUrl);
        // The configuration is a singleton, so it is emptied before the row's reply is parsed and
        // again after the click, to keep the help address from reaching later tests.
        LRCUrlConfig::Instance()->resetForTest();
        LRCUrlConfig::Instance()->parseConfig(clientConfigReply(QJsonObject{{"helpUrl", helpUrl}}));
        QCOMPARE(LRCUrlConfig::Instance()->helpUrl(), helpUrl);
        UrlCatcher catcher;
        // Routes https addresses to the catcher, so no browser opens. The handler is removed
        // before the checks because the catcher is a local object.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "openUrl");
        button("title_question_btn")->click();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        LRCUrlConfig::Instance()->resetForTest();
        if (helpUrl.isEmpty()) {
            QVERIFY(catcher.urls.isEmpty());   // "#h2-2" alone is no web link
            return;
        }
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls.first(), QUrl(helpUrl + QStringLiteral("#h2-2"), QUrl::TolerantMode));
    }

    void optionsMenu()
    {
        m_window->show();
        QPushButton *opt = button("title_optbtn");
        // Place the window so that the menu fits on the small offscreen screen.
        const QRect optRect = opt->geometry();
        // The point where the menu is expected to open: 140 left of the options button and 30
        // below its bottom edge, in global coordinates.
        const QPoint first = child<QWidget>("title_userwd")->mapToGlobal(QPoint(optRect.x() - 140, optRect.bottom() + 30));
        // Moves the window so that this point lands on (100, 100).
        m_window->move(m_window->pos() + QPoint(100 - first.x(), 100 - first.y()));
        opt->click();
        QMenu *menu = m_bar->optionMenu();
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), QStringLiteral("option_menu"));
        QCOMPARE(menu->parentWidget(), m_bar);
        QCOMPARE(entriesOf(menu), (QStringList{"Settings", "-", "Help Center", "-", "Check for Updates", "-", "About"}));
        for (QAction *action : menu->actions())
            QVERIFY(action->isSeparator() || !action->icon().isNull());
        QVERIFY(menu->isVisible());
        // Computed again because the window has moved since; the menu must open exactly there.
        const QPoint at = child<QWidget>("title_userwd")->mapToGlobal(QPoint(optRect.x() - 140, optRect.bottom() + 30));
        QCOMPARE(menu->pos(), at);

        // A second click makes a second menu; a resize hides only the newest.
        opt->click();
        QMenu *newest = m_bar->optionMenu();
        QVERIFY(newest != menu);
        const QList<QMenu *> menus = m_bar->findChildren<QMenu *>(QStringLiteral("option_menu"));
        QCOMPARE(menus.size(), 2);
        // Opening the second menu may or may not have closed the first. Its state is recorded, not
        // assumed, and the check is only that the resize leaves it unchanged.
        const bool olderVisible = menu->isVisible();
        // Resizing the host resizes the bar through the layout, and that is what must close the
        // newest menu.
        m_host->resize(m_host->width() - 10, 48);
        QVERIFY(!newest->isVisible());
        QCOMPARE(menu->isVisible(), olderVisible);
        menu->hide();
    }

    void optionsMenuAboutForOemSitePage()
    {
        // Set after the bar was built: the flag must take effect when the click builds the menu.
        // cleanup() removes it.
        urlInfo.insert(QStringLiteral("useOemSitePage"), true);
        button("title_optbtn")->click();
        QCOMPARE(m_bar->optionMenu()->actions().last()->text(), QStringLiteral("About Songvane"));
        m_bar->optionMenu()->hide();
    }

    void optionsMenuEntries()
    {
        button("title_optbtn")->click();
        // Separators count as actions, so the entries sit at the even places: 0 settings, 2 help,
        // 4 update check, 6 about. The update check opens a dialog and is tested by updateCheck().
        const QList<QAction *> actions = m_bar->optionMenu()->actions();
        m_bar->optionMenu()->hide();

        QSignalSpy settings(m_bar, &MainTitleWd::sShowSettingPage);
        QSignalSpy help(Pages::Instance(), &Pages::sGotoHelp);
        QSignalSpy about(Pages::Instance(), &Pages::sOpenAboutDialog);
        // Triggering works on the action itself, so the hidden menu does not matter. Settings goes
        // out through the bar's own signal, help and about through the shared Pages object.
        actions.at(0)->trigger();
        QCOMPARE(settings.count(), 1);
        actions.at(2)->trigger();
        QCOMPARE(help.count(), 1);
        actions.at(6)->trigger();
        QCOMPARE(about.count(), 1);
    }

    // The mode is the one the checking dialog must report: 1 for a running installer download, 0
    // for a new check. -1 is this table's own mark for no dialog at all.
    void updateCheck_data()
    {
        QTest::addColumn<bool>("downloading");
        QTest::addColumn<bool>("otherHolder");
        QTest::addColumn<int>("mode");
        QTest::newRow("installer download with its window") << true << false << 1;
        QTest::newRow("no download") << false << false << 0;
        // The update-failed dialog holds the flag without an installer
        // window: nothing opens.
        QTest::newRow("flag held, no installer window") << false << true << -1;
    }

    void updateCheck()
    {
        QFETCH(bool, downloading);
        QFETCH(bool, otherHolder);
        QFETCH(int, mode);
        std::unique_ptr<UpgradeProgress10Dlg> progress;
        if (downloading)
            progress.reset(new UpgradeProgress10Dlg(nullptr));
        if (otherHolder)
            Upgrade::setIsUpgrading(true);
        // A check the dialog starts stays running in the fake library.
        LRCUrlConfig::Instance()->resetForTest();
        LRCUrlConfig::Instance()->parseConfig(
            clientConfigReply(QJsonObject{{"upgradeJsonMac", QStringLiteral("http://127.0.0.1:9/manifest.json")}}));
        // The counter belongs to a singleton and keeps counting across rows, so only its growth is
        // compared.
        const int checksStarted = Upgrade::Instance()->checkCount();
        QList<QPair<int, QWidget *>> checks;
        bool progressInFront = false;
        // The answerer sees the modal dialog while it is open and rejects it, so the call below
        // can return without a user. Mode and parent are noted here because the dialog may be gone
        // afterwards.
        ModalAnswer::setAnswerer([&](QDialog *modal) {
            if (auto *checking = qobject_cast<UpgradeChecking *>(modal)) {
                checks << qMakePair(checking->mode(), checking->parentWidget());
                // Records whether the installer window is visible at the moment the dialog is up.
                // Without a download progress is null and this stays false.
                progressInFront = progress && progress->isVisible();
            }
            modal->reject();
        });
        m_bar->onOptCheckUpdate();
        // The answerer captures locals by reference, so it has to be removed before this function
        // returns.
        ModalAnswer::setAnswerer(nullptr);
        LRCUrlConfig::Instance()->resetForTest();
        // Given back before the checks, since a failing one would return and leave the flag set
        // for later tests.
        if (otherHolder)
            Upgrade::setIsUpgrading(false);
        // Only mode 0 starts a check: the installer window and the held flag must leave the
        // counter as it was.
        QCOMPARE(Upgrade::Instance()->checkCount(), checksStarted + (mode == 0 ? 1 : 0));
        if (mode < 0) {
            QVERIFY(checks.isEmpty());
            return;
        }
        QCOMPARE(checks.size(), 1);
        QCOMPARE(checks.first().first, mode);
        // Over the window it was asked from: the installer window brought
        // to the front, or the title bar's window.
        QCOMPARE(checks.first().second, downloading ? static_cast<QWidget *>(progress.get()) : m_bar);
        QCOMPARE(progressInFront, downloading);
    }

    void useLangEmptyIsEnglish()
    {
        // Storing German first makes the change visible: afterwards the file must exist and be
        // empty, while the running language is "en".
        StoragePath::lan(QStringLiteral("de"));
        QSignalSpy scripts(WebBridge::Instance(), &WebBridge::toRunJs);
        m_bar->onUseLang(QString());
        QCOMPARE(languageFileContent(), QString());
        QCOMPARE(LinkTranslatorManage::Instance()->currentLanguage(), QStringLiteral("en"));
        QCOMPARE(WebBridge::Instance()->lan(), QStringLiteral("en"));
        bool gaEvent = false;
        // Other scripts may run during the change, so the whole list is searched and one matching
        // call is enough.
        for (const QList<QVariant> &call : scripts) {
            if (call.at(0).toInt() == 1
                && call.at(1).toString() == QStringLiteral("window.gtagClientEvent('en', 'language', 'surface')"))
                gaEvent = true;
        }
        QVERIFY(gaEvent);
    }

    // Slots are named as text because they are called through the meta-object system. The label is
    // the last part of the analytics event and differs from the code, as in "it" and "Italian".
    void languageSlots_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::newRow("English") << "onMenuLangEng" << "en" << "English";
        QTest::newRow("Italian") << "onMenuLangIt" << "it" << "Italian";
        QTest::newRow("German") << "onMenuLangDe" << "de" << "German";
        QTest::newRow("French") << "onMenuLangFr" << "fr" << "French";
        QTest::newRow("Portuguese") << "onMenuLangPr" << "pt" << "Portuguese";
        QTest::newRow("Polish") << "onMenuLangPo" << "pl" << "Polish";
        QTest::newRow("Spanish") << "onMenuLangEs" << "es" << "Spanish";
        QTest::newRow("Japanese") << "onMenuLangJp" << "ja" << "Japanese";
        QTest::newRow("Korean") << "onMenuLangKorean" << "ko" << "Korean";
        QTest::newRow("Simplified Chinese") << "onMenuLangSimplifiedChina" << "zh-cn" << "Chinese_CN";
        QTest::newRow("Traditional Chinese") << "onMenuLangTraditionalChina" << "zh-tw" << "Chinese_TC";
        QTest::newRow("Swedish") << "onMenuLangSv" << "sv" << "Swiss";
        QTest::newRow("Dutch") << "onMenuLangNe" << "nl" << "Dutch";
    }

    void languageSlots()
    {
        QFETCH(QString, slot);
        QFETCH(QString, code);
        QFETCH(QString, label);
        // invokeMethod() returns false when the bar has no slot of that name, so a renamed slot
        // fails here.
        QVERIFY(QMetaObject::invokeMethod(m_bar, slot.toLatin1().constData()));
        // English is kept in the store as an empty string, while the translator and the web bridge
        // still report "en". The other languages are stored under their own code.
        QCOMPARE(StoragePath::getLang(), code == QLatin1String("en") ? QString() : code);
        QCOMPARE(LinkTranslatorManage::Instance()->currentLanguage(), code);
        QCOMPARE(WebBridge::Instance()->lan(), code);
        QCOMPARE(analyticsEvents().last(), QStringLiteral("set_language_") + label);
    }

    void languageMenu()
    {
        StoragePath::lan(QStringLiteral("fr"));
        // Parentless menus can remain from earlier tests, so the new one is found as the one not
        // in this list.
        const QList<QMenu *> before = languageMenus();
        button("title_optbtn")->click();
        m_bar->optionMenu()->hide();
        const QList<QMenu *> after = languageMenus();
        QCOMPARE(after.size(), before.size() + 1);
        QMenu *lang = nullptr;
        for (QMenu *menu : after) {
            if (!before.contains(menu))
                lang = menu;
        }
        QVERIFY(lang);
        QVERIFY(lang->parent() == nullptr);
        QVERIFY(!lang->isVisible());
        // The style is asked with the menu as its widget, so this shows that the small icon size
        // of OptionLangStyle is really in use on this menu.
        QCOMPARE(lang->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, lang), 12);
        QCOMPARE(lang->title(), QStringLiteral("Language"));
        QStringList texts;
        QStringList checked;
        for (QAction *action : lang->actions()) {
            if (action->isSeparator())
                continue;
            texts << action->text();
            // The current language is marked by an icon, not by the action's check state, so the
            // entries with an icon are the selected ones. With "fr" stored that must be French
            // alone.
            if (!action->icon().isNull())
                checked << action->text();
        }
        QCOMPARE(texts, (QStringList{"English", "Italiano", "Deutsch", "Français", "Português", "Polski", "Español",
                                      "日本語", "한국어", "中文简体", "中文繁鱧"}));
        QCOMPARE(checked, QStringList{"Français"});
        // Eleven languages with ten separators between them make 21 actions.
        QCOMPARE(lang->actions().size(), 21);   // a separator between entries, none after the last
        // Not part of the options menu.
        for (QAction *action : m_bar->optionMenu()->actions())
            QVERIFY(action->menu() == nullptr);
    }

    // Only the small icon size is replaced; the large one is compared with the base style to show
    // that other metrics pass through.
    void optionLangStyle()
    {
        OptionLangStyle style;
        QCOMPARE(style.pixelMetric(QStyle::PM_SmallIconSize), 12);
        QCOMPARE(style.pixelMetric(QStyle::PM_LargeIconSize), style.baseStyle()->pixelMetric(QStyle::PM_LargeIconSize));
    }

    void resizeReappliesStoredLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("applied");
        QTest::newRow("stored code") << "it" << "it";
        QTest::newRow("nothing stored") << "" << "en";
    }

    void resizeReappliesStoredLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(QString, applied);
        // init() has stored "en", so the file must be removed to get the case of nothing stored.
        if (stored.isEmpty())
            QFile::remove(StoragePath::languageFilePath());
        else
            StoragePath::lan(stored);
        // A visible widget gets its resize event at once, while for a hidden one Qt holds it back
        // until it is shown.
        m_window->show();
        // Makes the running language differ from the stored one, so that the value found after the
        // resize can only come from the store being applied again.
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("de"));
        QCOMPARE(LinkTranslatorManage::Instance()->currentLanguage(), QStringLiteral("de"));
        m_host->resize(m_host->width() + 20, 48);
        QCOMPARE(LinkTranslatorManage::Instance()->currentLanguage(), applied);
        QCOMPARE(WebBridge::Instance()->lan(), applied);
    }

    void retranslation()
    {
        TitleTranslator translator;
        QCoreApplication::installTranslator(&translator);
        // The bar sets its texts anew on this notification. They then stay German after the
        // translator is removed, until the next notification.
        LinkTranslatorManage::Instance()->notify();
        QCoreApplication::removeTranslator(&translator);

        QCOMPARE(button("title_login2btn")->text(), QStringLiteral("Anmelden"));
        QCOMPARE(m_bar->loginText(), QStringLiteral("Anmelden"));
        QCOMPARE(child<QLineEdit>("title_searchedit")->placeholderText(), QStringLiteral("Suchen oder URL einfügen"));
        // These tooltips are rich text, so only the translated word within the markup is checked.
        QVERIFY(button("title_userbtn")->toolTip().contains(QLatin1String(">Konto<")));
        QVERIFY(button("title_question_btn")->toolTip().contains(QLatin1String(">Hilfe<")));
        QCOMPARE(child<QPushButton>("title_pasteBtn")->text(), QStringLiteral("URL einfügen"));
        // The button's text is the plain word, while its tooltip is the same word put through
        // format_tooltip_text().
        QCOMPARE(child<QPushButton>("title_pasteBtn")->toolTip(), format_tooltip_text(QStringLiteral("URL einfügen")));
        QCOMPARE(button("title_minbtn")->toolTip(), format_tooltip_text(QStringLiteral("Minimieren")));
        QCOMPARE(button("title_maxbtn")->toolTip(), format_tooltip_text(QStringLiteral("Maximieren")));
        QCOMPARE(button("title_resbtn")->toolTip(), format_tooltip_text(QStringLiteral("Wiederherstellen")));
        QCOMPARE(button("title_closebtn")->toolTip(), format_tooltip_text(QStringLiteral("Schließen")));

        // Back to the source texts at the next change.
        LinkTranslatorManage::Instance()->notify();
        QCOMPARE(button("title_login2btn")->text(), QStringLiteral("Login"));
        QCOMPARE(button("title_closebtn")->toolTip(), format_tooltip_text(QStringLiteral("Close")));
    }

    void languageWithoutTranslationKeepsTexts()
    {
        // Sets a known running language, so the last check can tell that the failed change left it
        // in place.
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("en"));
        TitleTranslator translator;
        QCoreApplication::installTranslator(&translator);
        LinkTranslatorManage::Instance()->notify();
        // "xx" has no translation file: nobody is told, the bar keeps its texts.
        m_bar->onUseLang(QStringLiteral("xx"));
        QCoreApplication::removeTranslator(&translator);
        // "Anmelden" was set by the notification above; falling back to the source text would show
        // "Login".
        QCOMPARE(button("title_login2btn")->text(), QStringLiteral("Anmelden"));
        QCOMPARE(LinkTranslatorManage::Instance()->currentLanguage(), QStringLiteral("en"));
    }
};

// The test class with its Q_OBJECT is defined in this source file and not in a header, so the
// meta-object code has to be included here, after the class.
SONGVANE_TEST_MAIN(TestMainTitleWd)
#include "tst_maintitlewd.moc"
