/*
 * run() only forwards to DataManage's importOldStoreData, which executes on the calling thread.
 */
#include "engine/OldStoreDataImportRun.h"

#include "engine/DataManage.h"

OldStoreDataImportRun::OldStoreDataImportRun(QObject *parent)
    : QObject(parent)
{
}

void OldStoreDataImportRun::run()
{
    DataManage::Instance(nullptr)->importOldStoreData();
}
