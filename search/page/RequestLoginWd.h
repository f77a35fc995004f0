#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

// The results page's log-in panel: page 0 asks the user to log in to the
// site (sLogin() when the button is pressed), page 1 says the content cannot
// be reached at all. The page decides which page shows and with which texts;
// a language change puts the default texts back. Two seconds after
// construction the brand's own texts are applied once (a timer owned by the
// panel, named "normalContentTimer"). GUI thread.
class RequestLoginWd : public QWidget
{
    Q_OBJECT
public:
    explicit RequestLoginWd(QWidget *parent = nullptr);

    // true: the log-in page; false: the no-access page.
    void switchLoginPage(bool login);
    void setLoginWdTitle(const QString &title);
    // The two lines of the no-access page; the second is shown.
    void setPrivateContent(const QString &first, const QString &second);
    // The brand's texts; this program's brand has none of its own.
    void setNormalContent();
    void showMixcloudLab(bool show);

signals:
    void sLogin();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();

    QStackedWidget *m_stack = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_line1 = nullptr;
    QLabel *m_line2 = nullptr;
    QLabel *m_mixcloud = nullptr;
    QPushButton *m_login = nullptr;
    QLabel *m_noAccessTitle = nullptr;
    QLabel *m_noAccess1 = nullptr;
    QLabel *m_noAccess2 = nullptr;
};
