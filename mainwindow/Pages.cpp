/*
 * Turns each navigation call into one signal with the same arguments, so that callers and
 * receivers share only the single instance.
 */
#include "mainwindow/Pages.h"

Pages *Pages::Instance()
{
    // Held through a pointer, so no destructor runs at exit and late callers still find the
    // object.
    static Pages *instance = new Pages;
    return instance;
}

Pages::Pages(QObject *parent)
    : QObject(parent)
{
}

void Pages::browseFirstPage()
{
    emit sBrowseFirstPage();
}

void Pages::openFrameUrl(QString url)
{
    emit sOpenFrameUrl(url);
}

void Pages::openFullWebviewUrl(QString url)
{
    emit sOpenFullWebviewUrl(url);
}

void Pages::gotoHome()
{
    emit sGotoHome();
}

void Pages::gotoDownloaded()
{
    emit sGotoDownloaded();
}

void Pages::gotoHelp()
{
    emit sGotoHelp();
}

void Pages::openAboutDialog()
{
    emit sOpenAboutDialog();
}

void Pages::openSettingDialog()
{
    emit sShowSettingPage();
}

void Pages::searchPlaylistUrl(QString url)
{
    emit sSearchPlaylistUrl(url);
}

void Pages::browseUrl(QString url, bool inNewPage)
{
    emit sBrowseUrl(url, inNewPage);
}
