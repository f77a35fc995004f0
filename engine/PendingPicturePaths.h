#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class Quarrioutil;

// The paths of the picture saves of this run that the download library has
// not finished. The library writes a picture under a side name and gives it
// its own name only when it is complete, so until then no file shows that
// the name is taken. Every save of a picture into a folder of the user's (the
// results page's post batch, a post row's two saves, DataManage's
// downloadImage) takes a free name here and starts its download here: a name
// is free only when nothing is at its path and no pending save holds it, and
// the library is told never to replace a file that has taken the name by the
// time the picture is complete. A path is held from the start of its
// download until the download fails or completes (the file holds the name
// then).
//
// Created on first use and never destroyed; GUI thread only.
class PendingPicturePaths : public QObject
{
    Q_OBJECT
public:
    static PendingPicturePaths *Instance();

    // Whether a new save may write `path`: nothing is there and no pending
    // save holds it.
    bool isFree(const QString &path) const;
    bool isPending(const QString &path) const { return m_paths.contains(path); }

    // A free file name (relative to `folder`, which ends with "/") for
    // `base` + `extension` (with its point), by the download names' rule
    // (generate_not_duplication_filename): "(1)", "(2)", ... for taken ones.
    QString freeName(const QString &folder, const QString &base, const QString &extension) const;

    // Starts the library's plain file download of `url` into `path` (a free
    // path) and holds the path while it runs. The library's call id;
    // negative, with nothing held, when there is no library or it did not
    // take the download.
    int download(const QString &url, const QString &path);

    // The `extra` options of every picture download: a file that has taken
    // the name meanwhile is kept, and the download fails.
    static QString downloadOptions();

public slots:
    void onDownloadOperateState(int callbackId, int operatecode);
    void onDownloadDone(int callbackId, int threadIdx);

signals:
    // The download of a save started here ended, once per save: completed
    // (the picture is in place under its name) or failed.
    void sSaveEnded(int callbackId, bool completed);

private:
    explicit PendingPicturePaths(QObject *parent = nullptr);
    void listen();
    // Stops holding the save's path; false when no save has that id.
    bool release(int callbackId);

    QSet<QString> m_paths;
    QHash<int, QString> m_downloads; // call id -> path
    QPointer<Quarrioutil> m_wrapper;
};
