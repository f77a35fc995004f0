/*
 * Drives the import's progress dialog, the add menu and the row menu through their named child
 * widgets, and checks labels, bar, geometry and signals. Each test builds its own widgets; only
 * delayed refreshes, delayed signals and deletion on close are waited for in the event loop. Menus
 * that close themselves live on the heap with WA_DeleteOnClose, watched by a QPointer that turns
 * null once they are gone. The row menu test shares two members with countReport(), which notes
 * the state at the moment of the signal. The recording translator has to be installed before a
 * form is built, as the forms ask for their texts then.
 */
#include "core/Formatting.h"
#include "lyrics/ID3Info.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/FileTableRecords.h"
#include "workspace/AddFileDialog.h"
#include "workspace/AddFileMenu.h"
#include "workspace/ListWidgetMenu.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>

namespace {
// Records every text the interface asks to translate, by context.
class RecordingTranslator : public QTranslator
{
public:
    // Returning a null string tells Qt that this translator has no answer, so the source text is
    // shown and the recording changes nothing on screen.
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        asked.insert(QString::fromUtf8(sourceText), QString::fromUtf8(context));
        return QString();
    }
    // A translator that has loaded nothing counts as empty by default, and installTranslator()
    // then returns false without announcing a language change.
    bool isEmpty() const override { return false; }

    // Mutable because translate() is const. A multimap keeps repeats too, so a text asked for
    // twice has two entries and fails a comparison with a one-element list.
    mutable QMultiMap<QString, QString> asked; // text -> contexts
};

template <typename T>
T *child(QObject *parent, const char *name)
{
    // Searches the whole tree below the parent by object name and gives null when nothing of that
    // name and type is there, so the forms' object names are part of what these tests hold fixed.
    return parent->findChild<T *>(QString::fromLatin1(name));
}
} // namespace

// The import's progress dialog, the add menu and the row menu.
class TestAddFileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void progressWithoutTotalLeavesTheBar()
    {
        AddFileDialog dialog;
        auto *bar = child<QProgressBar>(&dialog, "progressBar");
        dialog.setFileNameAndProgress(QStringLiteral("/music/a.mp3"), 1, 2);
        QCOMPARE(bar->value(), 50);
        // A total of 0 has no percentage: the bar keeps the 50 it got from 1 of 2, while both
        // labels still take the new report.
        dialog.setFileNameAndProgress(QStringLiteral("/music/b.mp3"), 2, 0);
        QCOMPARE(bar->value(), 50);
        QCOMPARE(child<QLabel>(&dialog, "lblPercent")->text(), QStringLiteral("2/0"));
        QCOMPARE(child<QLabel>(&dialog, "lblFileName")->text(), QStringLiteral("/music/b.mp3"));
    }

    // The workspace reports the count of files found, then every imported
    // record arrives: the last one fills the bar.
    void importedRecordsFillTheBar()
    {
        QTemporaryDir dir;
        // The records belong to the test, which deletes them at its end.
        const QList<ID3Info *> records = FileTableRecords::importSongs(dir.path(), 3);
        QCOMPARE(records.size(), 3);
        AddFileDialog dialog;
        // With no interval each record shows at once, so the bar can be compared right after the
        // call.
        dialog.setRefreshIntervalMs(0);
        dialog.setFileNameAndProgress(QString(), 0, 3);
        auto *bar = child<QProgressBar>(&dialog, "progressBar");
        QCOMPARE(bar->value(), 0);
        // The percentage is cut, not rounded: 2 of 3 is 66.67 and shows as 66.
        const QList<int> values{33, 66, 100};
        for (int i = 0; i < 3; ++i) {
            dialog.onFileAdded(records[i]);
            QCOMPARE(bar->value(), values[i]);
        }
        QCOMPARE(child<QLabel>(&dialog, "lblPercent")->text(), QStringLiteral("3/3"));
        // A null record is not counted, so the text stays at 3/3 and does not become 4/3.
        dialog.onFileAdded(nullptr);
        QCOMPARE(child<QLabel>(&dialog, "lblPercent")->text(), QStringLiteral("3/3"));
        qDeleteAll(records);
    }

    // Reports faster than the refresh interval: the first shows at once,
    // the ones after it wait, and the interval's end shows the latest of
    // them (with the latest count of files found).
    void reportsWithinAnIntervalShowTheLatestAtItsEnd()
    {
        QTemporaryDir dir;
        const QList<ID3Info *> records = FileTableRecords::importSongs(dir.path(), 3);
        QCOMPARE(records.size(), 3);
        AddFileDialog dialog;
        // A minute is far longer than the test runs, so the interval cannot end by itself before
        // the checks below.
        dialog.setRefreshIntervalMs(60000);
        auto *bar = child<QProgressBar>(&dialog, "progressBar");
        auto *percent = child<QLabel>(&dialog, "lblPercent");
        auto *name = child<QLabel>(&dialog, "lblFileName");
        dialog.onFilesFound(1);
        QCOMPARE(percent->text(), QStringLiteral("0/1"));
        // These four reports change only what is waiting: the total goes to 3 and the added files
        // to 2, while the label still shows the first report.
        dialog.onFilesFound(2);
        dialog.onFilesFound(3);
        dialog.onFileAdded(records[0]);
        dialog.onFileAdded(records[1]);
        // Delivers what is already queued, so the unchanged label shows that the reports wait for
        // the interval and not just for the event loop.
        QCoreApplication::processEvents();
        QCOMPARE(percent->text(), QStringLiteral("0/1"));
        QCOMPARE(bar->value(), 0);

        // Shortening the interval also lets out the report that is waiting. It may come through
        // the event loop, hence the retrying comparison.
        dialog.setRefreshIntervalMs(0);
        QTRY_COMPARE(percent->text(), QStringLiteral("2/3"));
        QCOMPARE(bar->value(), 66);
        // The name is that of the last record added, not of the first one held back. It is elided
        // here with the label's own font because the temporary folder's path may or may not fit
        // into 300 pixels.
        QCOMPARE(name->text(), QFontMetrics(name->font()).elidedText(records[1]->path, Qt::ElideMiddle, 300));
        dialog.onFileAdded(records[2]);
        QCOMPARE(percent->text(), QStringLiteral("3/3"));
        QCOMPARE(bar->value(), 100);
        qDeleteAll(records);
    }

    void longNameIsMiddleElided()
    {
        AddFileDialog dialog;
        auto *name = child<QLabel>(&dialog, "lblFileName");
        // The 80 letters in the middle make the path too wide for 300 pixels, so the cut falls
        // among them and both ends stay readable.
        const QString path = QStringLiteral("/home/user/Music/") + QString(80, QLatin1Char('x'))
            + QStringLiteral("/the end of it.flac");
        dialog.setFileNameAndProgress(path, 1, 1);
        QCOMPARE(name->text(), QFontMetrics(name->font()).elidedText(path, Qt::ElideMiddle, 300));
        QVERIFY(name->text().startsWith(QStringLiteral("/home/user")));
        QVERIFY(name->text().endsWith(QStringLiteral("it.flac")));
        // U+2026 is the single ellipsis character that Qt puts where it cuts.
        QVERIFY(name->text().contains(QChar(0x2026)));
        QCOMPARE(name->width() <= 300 || !name->isVisible(), true);
        QCOMPARE(name->maximumWidth(), 300);
    }

    void cancelStopsBeforeClosing()
    {
        AddFileDialog dialog;
        dialog.show();
        QList<bool> visibleAtStop;
        // The lambda runs inside the emission, so it sees the dialog as it is when stop comes. The
        // one-element list compared below also shows that stop came once only.
        connect(&dialog, &AddFileDialog::stop, this, [&] { visibleAtStop << dialog.isVisible(); });
        QTest::mouseClick(child<QPushButton>(&dialog, "btnClose"), Qt::LeftButton);
        QCOMPARE(visibleAtStop, QList<bool>{true});
        QVERIFY(!dialog.isVisible());
    }

    void dialogForm()
    {
        AddFileDialog dialog;
        // An unset property reads as false, so this fails as well when the dialog does not set it.
        QCOMPARE(dialog.property("m_bNoUseMaskLayer").toBool(), true);
        auto *frame = child<QFrame>(&dialog, "baseMainFrame"); // the form is built into it
        QVERIFY(frame);
        // Equal minimum and maximum sizes make the frame's size fixed.
        QCOMPARE(frame->minimumSize(), QSize(560, 228));
        QCOMPARE(frame->maximumSize(), QSize(560, 228));
        QCOMPARE(child<QProgressBar>(&dialog, "progressBar")->minimumSize(), QSize(492, 5));
        QVERIFY(!child<QProgressBar>(&dialog, "progressBar")->isTextVisible());
        QCOMPARE(child<QLabel>(&dialog, "label_2")->text(), QStringLiteral("Loading file..."));
        QCOMPARE(child<QLabel>(&dialog, "label")->text(), QStringLiteral("Adding File:"));
        QCOMPARE(child<QPushButton>(&dialog, "btnClose")->text(), QStringLiteral("Cancel"));
        QCOMPARE(child<QPushButton>(&dialog, "btnClose")->cursor().shape(), Qt::PointingHandCursor);
    }

    void addMenuReportsAChoiceLater_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("files") << "btnAddFile" << "Add Files";
        QTest::newRow("folder") << "btnAddFolder" << "Add Folder";
    }

    void addMenuReportsAChoiceLater()
    {
        QFETCH(QString, button);
        QFETCH(QString, text);
        QPointer<AddFileMenu> menu = new AddFileMenu;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->show();
        QSignalSpy files(menu.data(), &AddFileMenu::sMenuAddFile);
        QSignalSpy folders(menu.data(), &AddFileMenu::sMenuAddFolder);
        auto *pressed = menu->findChild<QPushButton *>(button);
        QCOMPARE(pressed->text(), text);
        QVERIFY(pressed->styleSheet().contains(QStringLiteral(":hover")));
        QTest::mouseClick(pressed, Qt::LeftButton);
        // The click itself must report nothing: the signal comes later from the event loop. This
        // check also keeps wait() below correct, since wait() looks only for a new emission.
        QCOMPARE(files.count() + folders.count(), 0);
        // The hover rule was there before the click and has to be gone right after it, while the
        // choice is still pending.
        QVERIFY(!pressed->styleSheet().contains(QStringLiteral(":hover")));
        QSignalSpy &expected = button == QLatin1String("btnAddFile") ? files : folders;
        QVERIFY(expected.wait(1000));
        // Adding both counts shows that the other button's signal did not come along with the
        // expected one.
        QCOMPARE(files.count() + folders.count(), 1);
        // Closing only schedules the deletion, so the pointer turns null after another turn of the
        // event loop.
        QTRY_VERIFY(!menu);
    }

    void addMenuClosesOnFocusLoss()
    {
        QPointer<AddFileMenu> menu = new AddFileMenu;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->show();
        QSignalSpy files(menu.data(), &AddFileMenu::sMenuAddFile);
        QSignalSpy folders(menu.data(), &AddFileMenu::sMenuAddFolder);
        QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        // sendEvent() delivers at once, so the menu must be hidden by the time it returns; only
        // the deletion is left for later.
        QApplication::sendEvent(menu, &focusOut);
        QVERIFY(!menu->isVisible());
        QTRY_VERIFY(!menu);
        // The spies keep their own records and can be read after the menu is gone. Losing the
        // focus counts as no choice.
        QCOMPARE(files.count() + folders.count(), 0);
    }

    void addMenuForm()
    {
        AddFileMenu menu;
        auto *frame = child<QFrame>(&menu, "baseMainFrame"); // the form is built into it
        QVERIFY(frame);
        QCOMPARE(frame->size(), QSize(140, 66));
        for (const char *name : {"btnAddFile", "btnAddFolder"}) {
            auto *button = child<QPushButton>(&menu, name);
            QCOMPARE(button->maximumHeight(), 20);
            // A button that accepted focus could take it from the menu, and the menu closes when
            // it loses focus.
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
            QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);
        }
    }

    void rowMenuReportsEachEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("signal");
        // Signals are kept as SIGNAL() strings, which both QSignalSpy and the string form of
        // connect() take, so one test body serves them all.
        QTest::newRow("open") << "Open File Location" << QByteArray(SIGNAL(sMenuOpenFile()));
        QTest::newRow("play") << "Play" << QByteArray(SIGNAL(sMenuPlay()));
        QTest::newRow("add") << "Add to Playlist" << QByteArray(SIGNAL(sMenuAddToList()));
        QTest::newRow("remove") << "Remove" << QByteArray(SIGNAL(sMenuDelete()));
        QTest::newRow("clear") << "Clear Current List" << QByteArray(SIGNAL(sMenuClear()));
    }

    // The entry's signal comes while the menu is hidden and before it closes.
    void rowMenuReportsEachEntry()
    {
        QFETCH(QString, entry);
        QFETCH(QByteArray, signal);
        QPointer<ListWidgetMenu> menu = new ListWidgetMenu;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->show();
        QSignalSpy chosen(menu.data(), signal.constData());
        int reports = 0;
        // All five signals lead to the same slot, so an entry that sent a second, wrong signal
        // would raise the count to 2.
        for (const char *each : {SIGNAL(sMenuOpenFile()), SIGNAL(sMenuPlay()), SIGNAL(sMenuAddToList()),
                                 SIGNAL(sMenuDelete()), SIGNAL(sMenuClear())})
            connect(menu.data(), each, this, SLOT(countReport()));
        // countReport() counts through this pointer and ignores calls while it is null. It points
        // to a local variable, so it is cleared before the test returns.
        m_reports = &reports;
        QPushButton *button = nullptr;
        for (QPushButton *each : menu->findChildren<QPushButton *>()) {
            if (each->text() == entry)
                button = each;
        }
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(reports, 1);
        QCOMPARE(m_hiddenAtReport, true);
        QTRY_VERIFY(!menu);
        m_reports = nullptr;
    }

    // The row menu's form keeps its own translation context for the texts
    // it was made with.
    void translationContexts()
    {
        RecordingTranslator translator;
        QCoreApplication::installTranslator(&translator);
        {
            // The widgets are gone before the translator is removed, because removal announces a
            // language change, on which a living form could ask for its texts again.
            ListWidgetMenu rowMenu;
            AddFileMenu addMenu;
            AddFileDialog dialog;
        }
        QCoreApplication::removeTranslator(&translator);
        const QMultiMap<QString, QString> &asked = translator.asked;
        // The two contexts differ only in the case of one letter, and translations are looked up
        // by the exact context, so neither spelling can replace the other.
        QCOMPARE(asked.values(QStringLiteral("Open File Location")), QStringList{QStringLiteral("ListwidgetMenu")});
        QCOMPARE(asked.values(QStringLiteral("Delete")), QStringList{QStringLiteral("ListwidgetMenu")});
        for (const char *text : {"Remove", "Play", "Add to Playlist", "Clear Current List"})
            QCOMPARE(asked.values(QString::fromLatin1(text)), QStringList{QStringLiteral("ListWidgetMenu")});
        for (const char *text : {"Add Files", "Add Folder"})
            QCOMPARE(asked.values(QString::fromLatin1(text)), QStringList{QStringLiteral("AddFileMenu")});
        for (const char *text : {"Loading file...", "Adding File:", "Cancel"})
            QCOMPARE(asked.values(QString::fromLatin1(text)), QStringList{QStringLiteral("AddFileDialog")});
    }

public slots:
    void countReport()
    {
        if (!m_reports)
            return;
        ++*m_reports;
        // sender() is valid only inside a slot called by a signal; a plain call would give null
        // and leave the flag false.
        auto *menu = qobject_cast<QWidget *>(sender());
        m_hiddenAtReport = menu && !menu->isVisible();
    }

private:
    int *m_reports = nullptr;
    bool m_hiddenAtReport = false;
};

SONGVANE_TEST_MAIN(TestAddFileDialogs)
#include "tst_addfiledialogs.moc"
