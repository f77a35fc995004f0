// Clearing the search history from the drop-down with our real download
// library: the drop-down reads the file the library writes, and every entry
// is erased from it.
#include "core/StoragePath.h"
#include "engine/Quarrioutil.h"
#include "search/page/SearchMusicHistoryList.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>

namespace {
QJsonArray historyFile()
{
    // The file is read from disk on each call, so the checks see what the library wrote and not
    // what the list widget holds in memory.
    QFile file(StoragePath::searchHistoryPath());
    // A file that cannot be opened yields a one-element array, which can't pass for the empty
    // history expected after the click.
    if (!file.open(QIODevice::ReadOnly))
        return QJsonArray{QStringLiteral("<no file>")};
    return QJsonDocument::fromJson(file.readAll()).array();
}
} // namespace

class TestSearchHistoryClear : public QObject
{
    Q_OBJECT

private slots:
    void clearEmptiesTheLibrarysHistory()
    {
        QVERIFY2(QFile::exists(QuarrioFunctions::defaultLibraryPath()), "the download library is not built");
        Quarrioutil wrapper;
        QVERIFY(wrapper.isLibraryLoaded());
        wrapper.CheckUpdateYoutbueDl(StoragePath::defaultAppDataPath() + QLatin1Char('"')
                                     + QCoreApplication::applicationDirPath() + "/../Resources/python3.zip");
        // Saved in this order, the entries must come back newest first, and the accented one must
        // survive the trip through the file unchanged.
        wrapper.SaveAssociateHistory(QStringLiteral("first"));
        wrapper.SaveAssociateHistory(QStringLiteral("Caf\u00e9"));
        QCOMPARE(historyFile(), (QJsonArray{QStringLiteral("Caf\u00e9"), QStringLiteral("first")}));

        SearchMusicHistoryList list;
        list.setTexts(true, {QStringLiteral("Caf\u00e9"), QStringLiteral("first")});
        list.show();
        // click() runs the connected slots before it returns, so the hidden list and the emptied
        // file can be checked at once.
        list.findChild<QPushButton *>(QStringLiteral("clearSearchHistoryListBtn"))->click();
        QVERIFY(list.isHidden());
        QCOMPARE(historyFile(), QJsonArray());
        wrapper.TerminationAll();
    }
};

SONGVANE_TEST_MAIN(TestSearchHistoryClear)
#include "tst_searchhistoryclear.moc"
