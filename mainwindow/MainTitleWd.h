#pragma once

#include "core/LanguageNotify.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "widgets/FocusLineEdit.h"
#include <QMenu>

namespace Ui {
class TitleWd;
}

// The 48-pixel bar across the top of the main window: logo, application name
// and version, the account area ("Login" or the account button), help and the
// options menu. Its window buttons, search box and paste-link container are
// built and stay hidden; the window keeps the system's own title bar.
//
// The main window's form places it in its container "mainTitleWd", which is
// the bar's parent (its host): the paste-link dialog opens over the host and
// the window buttons act on the host's top-level window. Every resize of the
// bar re-applies the stored interface language. GUI thread.
class MainTitleWd : public QWidget, public LanguageNotify
{
    Q_OBJECT
public:
    explicit MainTitleWd(QWidget *parent = nullptr);
    ~MainTitleWd() override;

    // Replaces the version shown under the application name.
    void setVersion(const QString &version);
    // The search box, for the main window's suggestion list.
    FocusLineEdit *searchEditWd() const;

    // The options menu of the last click on the options button; null before.
    QMenu *optionMenu() const { return m_optionMenu; }
    // The text of the "Login" button as last translated.
    QString loginText() const { return m_loginText; }

    // Where the account pop-up goes: (gx - 160, gy + button height + 10),
    // moved left by as much as its right edge passes the available width.
    static QPoint accountPopupPos(const QPoint &buttonGlobal, int buttonHeight, int popupWidth,
                                  int availableWidth);

    // Re-translates the bar (run by the constructor and after every change
    // of the interface language).
    void onLanguageChangedNotify() override;

signals:
    void searchKeyword(QString keyword);
    void showAssociate(bool show);
    void sLoginBtnClicked();
    void sShowSettingPage();
    void sChangePwd();
    // Declared for the main window's and the middle area's handlers; the bar
    // never emits them.
    void sUserBtnClicked();
    void prePageClicked();
    void backPageCkciked();
    void sKillSearchText();

public slots:
    // Account area: "Login" when signed out, the account button when signed
    // in, neither for a brand that hides accounts. The argument is ignored.
    void onUserInfoUpdate(int type = 0);
    void onUserBtnClicked();
    void onHelpClicked();
    // The translation-help dialog, modal and parentless. Nothing connects it.
    void onHelpTranslateDialog();

    void onMinBtnClicked();
    void onMaxBtnClicked();
    void onResBtnClicked();
    void onCloseBtnClicked();
    // Restore button shown for a maximised window, maximise button otherwise.
    void onWindowShowState(bool showmax);
    void calcParent();

    void onShowCurrentPageHistory(int nPageId, bool bShow);
    void onPageActionChanged(int pageId, int action);
    void onPreBtnEnable(bool enable);
    void onBackBtnEnable(bool enable);
    void onReadClipboard();

    // Options menu: Settings, Help Center, Check for Updates, About, popped
    // up under the options button. Each click also builds the language menu,
    // which is not added to it.
    void onOptBtnClicked();
    void onOpenSettingPage();
    void onOpenHelpCenter();
    void onOptCheckUpdate();
    void onOptAbout();

    // Stores the language code ("en" for empty) and applies it to the whole
    // application: translator, re-translation, web pages, analytics.
    void onUseLang(QString lan);
    void onMenuLangEng();
    void onMenuLangIt();
    void onMenuLangDe();
    void onMenuLangFr();
    void onMenuLangPr();
    void onMenuLangPo();
    void onMenuLangEs();
    void onMenuLangJp();
    void onMenuLangKorean();
    void onMenuLangSimplifiedChina();
    void onMenuLangTraditionalChina();
    void onMenuLangSv();
    void onMenuLangNe();

    // Clipboard watch: one pass, run by the main window at each change of
    // the clipboard.
    void timeOut();
    // The clipboard's current links become the links already offered.
    void saveClipboardTextToPastedUrl();
    // Opens the paste-link dialog on demand with the clipboard's link.
    void onPasteAndQuery();
    // A link the paste-link dialog wants searched.
    void onSearchPlaylistUrl(QString url);

    // Search box.
    void onSearchKeyword(QString txt);
    void onSearchEditFocused();
    void onSearchEditUnfocused();
    void onSearchEditReturnPressed();
    void setSearchText(QString text);
    void onClearSearchEdit();
    void onOtherSearchTextChanged(QString txt);
    void focusSearchEditWd(bool focus);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void initSkin();
    // Applies the language of a language slot, then records it.
    void useLangFromMenu(void (MainTitleWd::*slot)());

    // The clipboard text the watch read last, its link list, the list's
    // joined form (each link and a line feed) and whether a supported site
    // accepts one of the links (-1: not asked yet).
    struct WatchedClipboard
    {
        QString text;
        QStringList links;
        QString joined;
        int supported = -1;
    };
    // Reads the clipboard; splits the text only when it changed.
    const WatchedClipboard &readClipboard();
    // Both openers place the paste-link dialog over the window's content,
    // not centred on the title bar (which would put its top off the screen),
    // within the available area of the screen.
    void placePasteDialog(QWidget *dialog) const;

    Ui::TitleWd *ui;
    QWidget *m_host = nullptr;
    QString m_loginText;
    QPointer<QMenu> m_optionMenu;
    QString m_pastedUrls;
    WatchedClipboard m_watched;
};
