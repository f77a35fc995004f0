#pragma once

#include <QHash>
#include <QObject>
#include <QString>

// The photo saves of the post rows that were started and are not yet filed
// into the download library, by the call id of their download.
//
// A post row starts a plain file download of a photo through
// PendingPicturePaths (which keeps its name from other saves) and hands the
// save here. Rows are destroyed whenever the result list's window slides past
// them, so the save outlives its row: this registry hears from
// PendingPicturePaths how the download ended for the rest of the run, drops
// a save whose download failed, and files a completed one 100 ms after its
// completion, once its file exists and is not empty: the library entry is
// created and announced with DataManage::sArchivesLibraryItem. The rows keep
// only the toasts.
//
// Created on first use (GUI thread) and never destroyed; GUI thread only.
class PhotoSaveRegistry : public QObject
{
    Q_OBJECT
public:
    // One photo save waiting for its download to complete.
    struct Record
    {
        QString filePath;  // full path of the picture being written
        QString title;     // the post's title at the time of the click
        QString folder;    // the folder the free-space gate looked at
        QString fileName;  // the picture's file name inside `folder`
        QString pageUrl;   // the post's page
    };

    static PhotoSaveRegistry *Instance();

    // Keeps the save under the call id (replacing one under the same id).
    void add(int callbackId, const Record &record);
    bool isPending(int callbackId) const { return m_records.contains(callbackId); }
    int pendingCount() const { return m_records.size(); }

    // Test seam: the wait between a completion and the filing (100 ms).
    void setFilingDelayMs(int ms) { m_filingDelayMs = ms; }

public slots:
    // PendingPicturePaths::sSaveEnded.
    void onSaveEnded(int callbackId, bool completed);

signals:
    // A pending save was filed (`filed`) or dropped because its file is
    // missing or empty.
    void sFinished(int callbackId, bool filed);

private:
    explicit PhotoSaveRegistry(QObject *parent = nullptr);
    void file(int callbackId);

    QHash<int, Record> m_records;
    int m_filingDelayMs = 100;
};
