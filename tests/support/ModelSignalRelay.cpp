/*
 * Connects signal to signal; Qt's automatic connection queues what another thread emits.
 */
#include "tests/support/ModelSignalRelay.h"

#include "engine/DataManage.h"

ModelSignalRelay::ModelSignalRelay(DataManage *model)
{
    connect(model, &DataManage::sBatchNewItemCount, this, &ModelSignalRelay::count);
    connect(model, &DataManage::sInsertLibraryItem, this, &ModelSignalRelay::inserted);
}
