// Shows the file table and its dialogs in a real window (SONGVANE_TEST_NEEDS_DISPLAY:
// run under xvfb-run) with imported fixture records and saves screenshots to
// build/screenshots/ for the developer to look at.
#include "lyrics/ID3DataManage.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/FileTableRecords.h"
#include "workspace/AddFileDialog.h"
#include "workspace/AddFileMenu.h"
#include "workspace/CoverThumbnails.h"
#include "workspace/ListWidgetMenu.h"
#include "workspace/TableWidget.h"

#include <QDir>
#include <QTemporaryDir>

class TestFileTableScreens : public QObject
{
    Q_OBJECT

private slots:
    // Saves two pictures: the table with six records in different states, and a row menu over it.
    // The covers must be decoded before the first one is taken.
    void table()
    {
        QTemporaryDir dir;
        const QList<ID3Info *> records = FileTableRecords::importSongs(dir.path(), 6);
        QCOMPARE(records.size(), 6);
        // Paired with the records by position, so this list needs as many entries as songs
        // imported above: records[0] is written, records[1] missing, and so on.
        const QList<ID3_MATCHSA_STATE> states{StateWritten, StateMissing, StateFailed,
                                              StateMissing, StateHandled, StateFailed};
        // Three awkward rows: one without a cover path and two with overlong texts. The records
        // are changed before addItemWidget() receives them.
        records[3]->localCover.clear();
        records[4]->title = QStringLiteral("A title far too long for its column, so that it ends in an ellipsis");
        records[5]->artist = QStringLiteral("An artist with a name longer than the column");
        TableWidget table;
        for (int i = 0; i < records.size(); ++i) {
            records[i]->state = states[i];
            table.addItemWidget(records[i]);
        }
        table.addAllItemWidget();
        table.resize(900, 320);
        table.show();
        table.selectItemIndex(2);
        // Takes the record's id, not its place in the list as selectItemIndex() does above.
        table.loadingIndexID3(records[3]->id);
        // The covers are decoded off the GUI thread, then shown.
        QTRY_VERIFY(!CoverThumbnails::instance()->isBusy());
        // Delivers the events still waiting, such as repaints, so that the picture shows the
        // finished covers.
        QCoreApplication::processEvents();
        Screenshots::save(&table, QStringLiteral("filetable"));


        // On the heap because WA_DeleteOnClose makes Qt delete the menu after close(); a menu on
        // the stack would be destroyed twice.
        auto *menu = new ListWidgetMenu(&table);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->show();
        Screenshots::save(menu, QStringLiteral("filetable_rowmenu"));
        menu->close();
        // The manager is a singleton and outlives this function, so it is emptied here rather than
        // carried into the next test.
        ID3DataManage::instance()->clearAll();
    }

    void dialogs()
    {
        AddFileDialog dialog;
        dialog.setFileNameAndProgress(QStringLiteral("/home/user/Music/Some Artist/Some Album/"
                                                     "07 - A song with a rather long name.flac"),
                                      2, 6);
        dialog.show();
        Screenshots::save(&dialog, QStringLiteral("addfiledialog"));

        AddFileMenu menu;
        menu.show();
        Screenshots::save(&menu, QStringLiteral("addfilemenu"));
    }
};

SONGVANE_TEST_MAIN(TestFileTableScreens)
#include "tst_filetablescreens.moc"
