#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

class QPushButton;

// One tab of the site browser: the address row with the help button, and the
// tab's page.
//
// First cut: it records the address it is asked to load and reports its
// help and parse buttons' screen rectangles; the page, the address row and
// the parse panel come with the site browser. GUI thread.
class LinkWebBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit LinkWebBrowser(QWidget *parent = nullptr);

    void loadUrl(const QString &url);
    QString url() const { return m_url; }
    // A tab that has never loaded anything.
    bool isBlank() const { return m_url.isEmpty(); }

    // Screen rectangles of the help and parse buttons.
    QRect getHelpBtnRect() const;
    QRect getParseBtnRect() const;

    // The parse panel's layout: full screen or floating.
    void parseShowFullScreen(bool full);
    bool isParseFullScreen() const { return m_bParseFullScreen; }
    // Shows or hides the parse panel.
    void showParseFloatWd(bool show);
    bool isParseFloatShown() const { return m_bParseShown; }

signals:
    // The help button was clicked.
    void showHelp();

private:
    QPushButton *m_helpBtn = nullptr;
    QPushButton *m_parseBtn = nullptr;
    QString m_url;
    bool m_bParseFullScreen = false;
    bool m_bParseShown = false;
};
