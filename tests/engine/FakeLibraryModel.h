#pragma once

// The download model over the scriptable fake library, for the model's
// tests: one wrapper on the fake's function table for the whole test case,
// and a fresh model for every test function.

#include "app/Startup.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "tests/support/FakeQuarrioLibrary.h"

#include <QCoreApplication>
#include <QtTest>

#include <memory>

class FakeLibraryModel
{
public:
    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    std::unique_ptr<Quarrioutil> wrapper;
    DataManage *model = nullptr;

    // initTestCase
    void startWrapper()
    {
        StoragePath::Instance()->setAnnounceDelay(0);
        fake.reset();
        Quarrioutil::setLibraryFunctions(&fake.table());
        wrapper = std::make_unique<Quarrioutil>();
        // As start-up does once the wrapper exists.
        connectCoreToDownloadLibrary();
        HightSpeedManage::Instance();
    }

    // init
    DataManage *startModel()
    {
        fake.clearCalls();
        model = DataManage::Instance();
        return model;
    }

    // cleanup
    void stopModel()
    {
        fake.waitIdle();
        DataManage::DeleteInstance();
        model = nullptr;
    }

    // cleanupTestCase; false when rows were left unwritten.
    bool stopWrapper()
    {
        const bool written = Database::Instance()->flush(30000);
        fake.reset();
        wrapper.reset();
        Quarrioutil::setLibraryFunctions(nullptr);
        return written;
    }

    // Lets every callback the fake fired reach the model.
    bool settle()
    {
        const bool idle = fake.waitIdle();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return idle;
    }
};
