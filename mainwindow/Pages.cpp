#include "mainwindow/Pages.h"

Pages *Pages::Instance()
{
    static Pages *instance = new Pages;
    return instance;
}

Pages::Pages(QObject *parent)
    : QObject(parent)
{
}

void Pages::browseUrl(const QString &url, bool inNewPage)
{
    emit sBrowseUrl(url, inNewPage);
}

void Pages::gotoHome()
{
    emit sGotoHome();
}

void Pages::gotoDownloaded()
{
    emit sGotoDownloaded();
}
