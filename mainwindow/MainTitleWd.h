#pragma once

#include "core/LanguageNotify.h"

#include <QWidget>

class FocusLineEdit;
class QLabel;
class QPushButton;

// The main window's title bar: logo, application name and version, the
// (hidden) search box and paste button, the account area with the help
// button, and the options and window buttons.
//
// First cut: the form, the account area, the window buttons and the signals
// and slots the main window connects; the clipboard watch (timeOut), the
// paste-link hand-off, the search box and the options menu come with the
// title bar's own work. GUI thread.
class MainTitleWd : public QWidget, public LanguageNotify
{
    Q_OBJECT
public:
    explicit MainTitleWd(QWidget *parent = nullptr);

    // The search box, to place the suggestion list under it and to test
    // whether it has the focus.
    FocusLineEdit *searchEditWd() const;
    // Replaces the version text.
    void setVersion(const QString &version);

    void onLanguageChangedNotify() override;

public slots:
    // The clipboard watch, run on every tick of the main window.
    void timeOut();
    // The paste button.
    void onPasteAndQuery();
    // Shows the right button of the account area; the argument is ignored.
    void onUserInfoUpdate(int type);
    // Opens the account pop-up under the account button.
    void onUserBtnClicked();
    // Opens the help page in the system browser.
    void onHelpClicked();
    // Puts a search text given elsewhere into the search box.
    void onOtherSearchTextChanged(QString text);
    void onPreBtnEnable(bool enable);
    void onBackBtnEnable(bool enable);
    void onReadClipboard();
    void onShowCurrentPageHistory(int nPageId, bool bShow);
    void onPageActionChanged(int pageId, int action);
    void onMinBtnClicked();
    void onMaxBtnClicked();
    void onResBtnClicked();
    void onCloseBtnClicked();
    void onWindowShowState(bool showmax);

signals:
    void searchKeyword(QString keyword);
    void showAssociate(bool show);
    void sLoginBtnClicked();
    void sShowSettingPage();
    void sChangePwd();
    void sUserBtnClicked();
    void prePageClicked();
    void backPageCkciked();
    void sKillSearchText();

private:
    QLabel *m_appTitle = nullptr;
    QLabel *m_appVersion = nullptr;
    FocusLineEdit *m_searchEdit = nullptr;
    QWidget *m_pasteWidget = nullptr;
    QPushButton *m_pasteBtn = nullptr;
    QWidget *m_userWd = nullptr;
    QPushButton *m_loginBtn = nullptr;
    QPushButton *m_userBtn = nullptr;
    QPushButton *m_questionBtn = nullptr;
    QPushButton *m_optBtn = nullptr;
    QPushButton *m_minBtn = nullptr;
    QPushButton *m_resBtn = nullptr;
    QPushButton *m_maxBtn = nullptr;
    QPushButton *m_closeBtn = nullptr;
};
