#pragma once

#include "data/LibraryItem.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <QVector>

// The download and library model. Lives in the GUI thread; loads the
// library through the LibraryData reader, which runs on a thread of its own
// and answers through queued signals.
class DataManage : public QObject
{
    Q_OBJECT

public:
    // The model, created on the first call with `parent` (later calls ignore
    // it). GUI thread; the first call is made before other threads exist.
    static DataManage *Instance(QObject *parent = nullptr);
    // Waits for a running import, then stops the reader's thread; the
    // reader is deleted with it.
    ~DataManage() override;

    // Import of an older application's downloads: its settings file
    // (StoragePath::oldAppStoreInfoPath(), a JSON object) names the folder
    // of its music ("musicFolderPath") and of its videos ("videoFolderPath"),
    // whose files become finished entries of the library. A missing or
    // unreadable file, text that is not a JSON object or a missing folder
    // imports nothing.
    //
    // Starts the import on the import pool (one thread) when the import
    // switch is on. GUI thread.
    void importOldStoreDataRun();
    // The import itself; runs on the import pool's thread.
    void importOldStoreData();
    // Files the media files of one folder of the older store as `kind`.
    void importOldStoreFiles(const QString &folder, FILE_TYPE kind);

signals:
    void sLibraryDataInit();
    void sLibraryDataGetAllLibrary(QString sql);
    void sLibraryDataGetDownloaded(QString sql);

public slots:
    void onLibraryData_GetAllLibraryCallback(QVector<LibraryItemPtr> vec);
    void onLibraryData_GetDownloadedCallback(QVector<LibraryItemPtr> list);

private:
    explicit DataManage(QObject *parent);

    QThread m_libraryDataThread;
    // On from construction; the older store is imported only while it is.
    bool m_importOldStoreData = false;
    QThreadPool m_importPool;
};
