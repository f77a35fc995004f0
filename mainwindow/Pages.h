#pragma once

#include <QObject>
#include <QString>

// The navigation signal hub: widgets anywhere ask for a page or a link to be
// shown, and the main window's views listen. Created on first use, GUI thread.
class Pages : public QObject
{
    Q_OBJECT
public:
    static Pages *Instance();

    // Asks the middle area to open `url` in the built-in site browser.
    void browseUrl(const QString &url, bool inNewPage);
    // Asks the middle area for the downloader's home page.
    void gotoHome();
    // Asks the middle area for the downloaded library.
    void gotoDownloaded();

signals:
    void sBrowseUrl(const QString &url, bool inNewPage);
    void sGotoHome();
    void sGotoDownloaded();

private:
    explicit Pages(QObject *parent = nullptr);
};
