#pragma once

#include <QObject>
#include <QString>

// The navigation signal hub: widgets anywhere ask for a page, a dialog or a
// browser navigation without knowing who performs it. Every operation only
// emits its signal; the main window and the middle area listen and do the
// work. A signal emitted before its receiver exists goes nowhere.
// Created on first use (GUI thread) and never freed.
class Pages : public QObject
{
    Q_OBJECT
public:
    static Pages *Instance();

    // The site browser's first page.
    void browseFirstPage();
    // The link in the middle area's in-app web frame.
    void openFrameUrl(QString url);
    // The link in the main window's full-window web page.
    void openFullWebviewUrl(QString url);
    void gotoHome();
    void gotoDownloaded();
    // The help centre.
    void gotoHelp();
    void openAboutDialog();
    // The settings dialog.
    void openSettingDialog();
    // Searches the link as a keyword and puts it into the title bar's box.
    void searchPlaylistUrl(QString url);
    // Opens `url` in the built-in site browser, in a new tab with `inNewPage`.
    void browseUrl(QString url, bool inNewPage);

signals:
    void sBrowseFirstPage();
    void sOpenFrameUrl(QString url);
    void sOpenFullWebviewUrl(QString url);
    void sGotoHome();
    void sGotoDownloaded();
    void sGotoHelp();
    void sOpenAboutDialog();
    void sShowSettingPage();
    void sSearchPlaylistUrl(QString url);
    void sBrowseUrl(QString url, bool inNewPage);

private:
    explicit Pages(QObject *parent = nullptr);
};
