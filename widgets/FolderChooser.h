#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The application's one place that asks the user for a folder or for files
// to open. By default it runs the system dialogs; a test installs canned
// answers with setFolderAnswer() / setFilesAnswer(), which are then called
// instead, with the same arguments, and their return value is the user's
// choice. GUI thread.
class FolderChooser
{
public:
    using FolderAnswer = std::function<QString(QWidget *parent, const QString &caption, const QString &dir)>;
    using FilesAnswer =
        std::function<QStringList(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)>;
    using SaveAnswer =
        std::function<QString(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)>;

    // A folder (folders only shown), or an empty text when the user cancelled.
    static QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir);
    // Existing files matching `filter`, or an empty list when cancelled.
    static QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                        const QString &filter);

    // A path to save to (`dir` may name the proposed file), or an empty text
    // when cancelled.
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter);

    // Test seams: an empty function gives the choice back to the user.
    static void setFolderAnswer(FolderAnswer answer);
    static void setFilesAnswer(FilesAnswer answer);
    static void setSaveAnswer(SaveAnswer answer);
};
