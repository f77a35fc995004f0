#include "data/LibraryItem.h"
#include "engine/DataManage.h"
#include "tests/support/TestEnvironment.h"

#include <QMetaType>
#include <QPointer>
#include <QSqlDatabase>

namespace {

const char *const kReaderConnection = "libraryDataSqlite3";

} // namespace

class TestDataManage : public QObject
{
    Q_OBJECT

private slots:
    void modelStartsAndStopsTheLibraryReader()
    {
        auto *owner = new QObject;
        DataManage *model = DataManage::Instance(owner);
        QVERIFY(model);
        QCOMPARE(model->parent(), owner);

        QObject other;
        QCOMPARE(DataManage::Instance(&other), model);
        QCOMPARE(model->parent(), owner);
        QCOMPARE(DataManage::Instance(), model);

        // Records can travel in queued signals from now on.
        QVERIFY(QMetaType::type("LibraryItemPtr") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("QVector<LibraryItemPtr>") != QMetaType::UnknownType);

        // The reader opened its own connection on its own thread.
        QTRY_VERIFY(QSqlDatabase::connectionNames().contains(QLatin1String(kReaderConnection)));

        // Going with its owner, the model stops the reader's thread, and the
        // reader and its connection go with it.
        QPointer<DataManage> watched = model;
        delete owner;
        QVERIFY(watched.isNull());
        QVERIFY(!QSqlDatabase::connectionNames().contains(QLatin1String(kReaderConnection)));

        // A new model is made on the next call.
        QObject secondOwner;
        DataManage *second = DataManage::Instance(&secondOwner);
        QVERIFY(second);
        QCOMPARE(second->parent(), &secondOwner);
        QTRY_VERIFY(QSqlDatabase::connectionNames().contains(QLatin1String(kReaderConnection)));
    }
};

SONGVANE_TEST_MAIN(TestDataManage)
#include "tst_datamanage.moc"
