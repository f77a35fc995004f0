#pragma once

#include "data/LibraryItem.h"

#include <QObject>
#include <QString>
#include <QThread>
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
    // Stops the reader's thread; the reader is deleted with it.
    ~DataManage() override;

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
};
