#include "engine/DataManage.h"

#include "data/Database.h"
#include "data/LibraryData.h"
#include "engine/OldStoreDataImportRun.h"

#include <QDebug>
#include <QMetaType>

namespace {

DataManage *s_instance = nullptr;

} // namespace

DataManage *DataManage::Instance(QObject *parent)
{
    if (!s_instance)
        s_instance = new DataManage(parent);
    return s_instance;
}

DataManage::DataManage(QObject *parent)
    : QObject(parent)
{
    // Records travel between threads in queued signals.
    qRegisterMetaType<LibraryItemPtr>("LibraryItemPtr");
    qRegisterMetaType<QVector<LibraryItemPtr>>("QVector<LibraryItemPtr>");

    // The reader opens the same file; it exists and is up to date first.
    Database::Instance();

    auto *reader = new LibraryData;
    reader->moveToThread(&m_libraryDataThread);
    connect(&m_libraryDataThread, &QThread::finished, reader, &QObject::deleteLater);
    connect(this, &DataManage::sLibraryDataInit, reader, &LibraryData::doInit);
    connect(reader, &LibraryData::sLibraryGet, this,
            &DataManage::onLibraryData_GetAllLibraryCallback);
    connect(this, &DataManage::sLibraryDataGetAllLibrary, reader, &LibraryData::doLibraryGet);
    connect(reader, &LibraryData::sDownloadedGet, this,
            &DataManage::onLibraryData_GetDownloadedCallback);
    connect(this, &DataManage::sLibraryDataGetDownloaded, reader,
            &LibraryData::doDownloadedGet);
    m_libraryDataThread.start(QThread::InheritPriority);
    emit sLibraryDataInit();

    m_importOldStoreData = true;
    m_importPool.setMaxThreadCount(1);
}

DataManage::~DataManage()
{
    // A running import reaches the model through Instance(): it ends first.
    m_importPool.waitForDone();
    m_libraryDataThread.quit();
    m_libraryDataThread.wait();
    qDebug() << "delete DataManage";
    if (s_instance == this)
        s_instance = nullptr;
}

void DataManage::importOldStoreDataRun()
{
    if (m_importOldStoreData)
        m_importPool.start(new OldStoreDataImportRun(nullptr), 0);
}

void DataManage::onLibraryData_GetAllLibraryCallback(QVector<LibraryItemPtr> vec)
{
    Q_UNUSED(vec)
}

void DataManage::onLibraryData_GetDownloadedCallback(QVector<LibraryItemPtr> list)
{
    Q_UNUSED(list)
}
