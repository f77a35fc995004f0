/*
 * Sends each request for a folder, files or a save path either to an installed function or to the
 * system dialog. Each of the three kinds has its own stored answer, shared by its setter and its
 * getter, so an installed answer serves every later call of that kind until it is replaced.
 */
#include "widgets/FolderChooser.h"

#include <QFileDialog>

namespace {
// Made on first use, so a setter works however early it runs; the returned reference lets it
// replace the stored function.
FolderChooser::FolderAnswer &folderAnswer()
{
    static FolderChooser::FolderAnswer answer;
    return answer;
}

FolderChooser::FilesAnswer &filesAnswer()
{
    static FolderChooser::FilesAnswer answer;
    return answer;
}

FolderChooser::SaveAnswer &saveAnswer()
{
    static FolderChooser::SaveAnswer answer;
    return answer;
}
} // namespace

QString FolderChooser::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (folderAnswer())
        return folderAnswer()(parent, caption, dir);
    return QFileDialog::getExistingDirectory(parent, caption, dir, QFileDialog::ShowDirsOnly);
}

QStringList FolderChooser::getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                            const QString &filter)
{
    if (filesAnswer())
        return filesAnswer()(parent, caption, dir, filter);
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

void FolderChooser::setFolderAnswer(FolderAnswer answer)
{
    folderAnswer() = std::move(answer);
}

void FolderChooser::setFilesAnswer(FilesAnswer answer)
{
    filesAnswer() = std::move(answer);
}

QString FolderChooser::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                       const QString &filter)
{
    if (saveAnswer())
        return saveAnswer()(parent, caption, dir, filter);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

void FolderChooser::setSaveAnswer(SaveAnswer answer)
{
    saveAnswer() = std::move(answer);
}
