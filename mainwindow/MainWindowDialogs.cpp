// MainWindow: the account, update, about and web-page dialogs.

#include "mainwindow/MainWindow.h"

#include "core/StoragePath.h"
#include "data/LibraryItem.h"
#include "widgets/AboutDialog.h"
#include "widgets/ModalAnswer.h"

void MainWindow::onOpenAboutDialog()
{
    AboutDialog about(g_mainWindow);
    ModalAnswer::exec(&about);
}

void MainWindow::onShowUpgradeChecking() {}
void MainWindow::onCheckForUpdates() {}
void MainWindow::onHelpCenter() {}
void MainWindow::onPasteLink() {}
void MainWindow::onPauseAll() {}
void MainWindow::onStartAll() {}

void MainWindow::onOpenFileLocation()
{
    StoragePath::openFileFolder(FILE_DOWNLOADING);
}

void MainWindow::setShownVersion(const QString &text)
{
    Q_UNUSED(text)
}
