// The drop-down of search texts: at most six entries, the history's title
// row, clear button and close buttons, its height fitted to them, elided
// entries, and erasing through the download library's stored history.
#include "core/Formatting.h"
#include "core/StoragePath.h"
#include "engine/Quarrioutil.h"
#include "search/page/SearchMusicHistoryList.h"
#include "search/page/SearchMusicHistoryListItem.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

namespace {
FakeQuarrioLibrary &fake()
{
    return FakeQuarrioLibrary::instance();
}

// Turns the fake library's recorded calls back into texts, in call order. The first argument holds
// UTF-8 bytes, so it is decoded before a comparison with QStrings. init() empties the record, so
// the result covers the current test or data row alone.
QStringList erased()
{
    QStringList texts;
    for (const FakeQuarrioCall &call : fake().calls("eraseAssociateHistory"))
        texts << QString::fromUtf8(call.text(0));
    return texts;
}

QList<QPushButton *> visibleButtons(const SearchMusicHistoryList &list, const char *name)
{
    QList<QPushButton *> shown;
    // Asks about visibility relative to the list. Several tests never show the list, and
    // isVisible() would then be false for every button, even in rows that do offer one.
    for (QPushButton *button : list.findChildren<QPushButton *>(QString::fromLatin1(name))) {
        if (button->isVisibleTo(&list))
            shown << button;
    }
    return shown;
}

void writeHistoryFile(const QByteArray &bytes)
{
    const QString path = StoragePath::searchHistoryPath();
    // A fresh profile may not have the directory yet, and opening a file for writing does not
    // create it.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // The file closes when this function returns, so the bytes are on disk before the test presses
    // the clear button.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}
} // namespace

class TestSearchMusicHistoryList : public QObject
{
    Q_OBJECT

private:
    Quarrioutil *m_wrapper = nullptr;

private slots:
    void initTestCase()
    {
        fake().reset();
        // The fake table goes in before the wrapper is made, and cleanupTestCase() deletes the
        // wrapper before taking the table out, so the wrapper never exists without the fake behind
        // it.
        Quarrioutil::setLibraryFunctions(&fake().table());
        m_wrapper = new Quarrioutil;
    }

    void cleanupTestCase()
    {
        delete m_wrapper;
        fake().reset();
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void init() { fake().clearCalls(); }

    void sizes()
    {
        SearchMusicHistoryList list;
        list.setGeometry(12, 34, 300, 50);
        auto *title = list.findChild<QWidget *>(QStringLiteral("titleWidget"));
        auto *rows = list.findChild<QListWidget *>(QStringLiteral("listWidget"));

        // Ten texts go in and the first six are kept in their order. Without the title row they
        // make the list 180 high; the same number of entries with the title row gives 209 below.
        list.setTexts(false, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
        QCOMPARE(list.texts(), (QVector<QString>{"1", "2", "3", "4", "5", "6"}));
        QCOMPARE(rows->count(), 6);
        QVERIFY(title->isHidden());
        QVERIFY(visibleButtons(list, "closeBtn").isEmpty());
        // Only the height follows the entries. Position and width stay as the owner set them, here
        // 12, 34 and 300, while the initial height of 50 is replaced.
        QCOMPARE(list.geometry(), QRect(12, 34, 300, 180));

        list.setTexts(true, {"one", "two"});
        QVERIFY(!title->isHidden());
        QCOMPARE(visibleButtons(list, "closeBtn").size(), 2);
        // With the title row each entry adds 26: two entries give 53 + 2 * 26 = 105, and six give
        // 53 + 6 * 26 = 209.
        QCOMPARE(list.geometry(), QRect(12, 34, 300, 105));
        QCOMPARE(list.findChild<QLabel *>(QStringLiteral("searchHistoryTitle"))->text(),
                 QStringLiteral("Search History"));

        list.setTexts(true, QVector<QString>(6, QStringLiteral("x")));
        QCOMPARE(list.height(), 209);

        // Nothing to show: the entries go, the frame stays as it was.
        list.show();
        list.setTexts(true, {"a"});
        const QRect before = list.geometry();
        list.setTexts(false, {});
        QCOMPARE(rows->count(), 0);
        QVERIFY(rows->isHidden());
        QCOMPARE(list.geometry(), before);
        // Setting no texts leaves the list itself on screen. Closing the last entry by its button
        // does hide it, as closeEntries() checks.
        QVERIFY(list.isVisible());
    }

    void closeEntries()
    {
        // A child, as under its search box: a window would keep its layout's
        // minimum height.
        QWidget host;
        host.resize(400, 400);
        host.show();
        SearchMusicHistoryList &list = *new SearchMusicHistoryList(&host);
        list.setGeometry(0, 0, 300, 10);
        list.setTexts(true, {QStringLiteral("Caf\u00e9"), QStringLiteral("two"), QStringLiteral("three")});
        list.show();
        QSignalSpy killed(&list, &SearchMusicHistoryList::sKillSearchText);
        const int height = list.height();

        visibleButtons(list, "closeBtn").at(0)->click();
        QCOMPARE(killed.count(), 1);
        QCOMPARE(killed.at(0).at(0).toString(), QStringLiteral("Caf\u00e9"));
        QCOMPARE(fake().calls("eraseAssociateHistory").size(), 1);
        // The signal carries the text as a QString, while the library gets it in UTF-8: the
        // accented letter arrives as the two bytes C3 A9.
        QCOMPARE(fake().calls("eraseAssociateHistory").first().text(0), QByteArray("Caf\xc3\xa9"));
        QCOMPARE(list.findChild<QListWidget *>(QStringLiteral("listWidget"))->count(), 2);
        QCOMPARE(list.texts(), (QVector<QString>{"two", "three"}));
        QCOMPARE(list.height(), height - 26);
        QVERIFY(list.isVisible());

        // The buttons are looked up again for every click because the rows change. After the first
        // removal index 1 is "three" and then index 0 is "two", which gives the erase order
        // checked below.
        visibleButtons(list, "closeBtn").at(1)->click();
        visibleButtons(list, "closeBtn").at(0)->click();
        QCOMPARE(killed.count(), 3);
        QCOMPARE(erased(), (QStringList{QStringLiteral("Caf\u00e9"), "three", "two"}));
        QVERIFY(list.texts().isEmpty());
        QVERIFY(!list.isVisible());
    }

    void elidedEntryGivesItsFullText()
    {
        SearchMusicHistoryList list;
        list.setGeometry(0, 0, 200, 10);
        const QString longText = QString(QStringLiteral("Amazing Grace how sweet the sound ")).repeated(6);
        list.setTexts(true, {longText});
        list.show();
        // The button's width is settled by the layout of the exposed window, and the expected text
        // below is computed from that width.
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto *entry = list.findChild<SearchMusicHistoryListItem *>();
        auto *button = entry->findChild<QPushButton *>(QStringLiteral("itemBtn"));
        auto *close = entry->findChild<QPushButton *>(QStringLiteral("closeBtn"));
        // The text has to fit the button less the close button and 20 pixels, so 204 characters in
        // a list 200 wide are certain to be cut.
        const QString expected = format_elide_text(longText, button->font(), button->width() - close->width() - 20);
        QCOMPARE(button->text(), expected);
        QVERIFY(button->text() != longText);

        QSignalSpy picked(&list, &SearchMusicHistoryList::sSearchText);
        button->click();
        QCOMPARE(picked.count(), 1);
        // The signal must deliver the stored text. Taking it from the button would search for the
        // shortened form.
        QCOMPARE(picked.at(0).at(0).toString(), longText);
    }

    void clearReadsTheHistoryFile_data()
    {
        QTest::addColumn<QByteArray>("file");  // "<none>": no file
        QTest::addColumn<QStringList>("erased");
        QTest::newRow("two texts") << QByteArray("[\"a\",\"b\"]") << QStringList{"a", "b"};
        // The explicit length of 13 counts 5 bytes of JSON, the zero byte and 7 bytes after it.
        // Without it the array would end at the zero byte and the tail would never reach the file.
        QTest::newRow("ends at a zero byte") << QByteArray("[\"a\"]\0garbage", 13) << QStringList{"a"};
        // Elements that are not strings are not skipped: each gives an erase call with an empty
        // text, so five elements make five calls.
        QTest::newRow("non-string elements") << QByteArray("[\"a\",1,null,{\"b\":2},\"c\"]")
                                             << QStringList{"a", "", "", "", "c"};
        QTest::newRow("no file") << QByteArray("<none>") << QStringList();
        QTest::newRow("empty") << QByteArray() << QStringList();
        QTest::newRow("object") << QByteArray("{\"a\":\"b\"}") << QStringList();
        QTest::newRow("truncated") << QByteArray("[\"a\",\"b") << QStringList();
        QTest::newRow("not UTF-8") << QByteArray("[\"\xff\xfe\"") << QStringList();
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\x01\x02", 10) << QStringList();
        // Well-formed JSON with the same two texts as the first row, padded with 5 MiB of spaces.
        // Only its size sets it apart, and nothing is erased.
        QTest::newRow("huge") << (QByteArray("[\"a\",") + QByteArray(5 * 1024 * 1024, ' ') + "\"b\"]")
                              << QStringList();
    }

    void clearReadsTheHistoryFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, erased);
        // Removes a file left by an earlier run, which would otherwise feed the row that expects
        // none.
        QFile::remove(StoragePath::searchHistoryPath());
        if (file != "<none>")
            writeHistoryFile(file);
        SearchMusicHistoryList list;
        // These texts occur in no expected list, so a clear that erased the visible rows in place
        // of the file's texts would fail.
        list.setTexts(true, {"shown", "rows"});
        list.show();
        QSignalSpy killed(&list, &SearchMusicHistoryList::sKillSearchText);
        list.findChild<QPushButton *>(QStringLiteral("clearSearchHistoryListBtn"))->click();
        // The fetched variable hides the helper of the same name, hence the global qualifier.
        QCOMPARE(::erased(), erased);
        QVERIFY(list.isHidden());
        QCOMPARE(killed.count(), 0);
        // The rows stay until the owner sets new texts.
        QCOMPARE(list.findChild<QListWidget *>(QStringLiteral("listWidget"))->count(), 2);
        QFile::remove(StoragePath::searchHistoryPath());
    }

    void bigStyle()
    {
        SearchMusicHistoryList list;
        list.setBigStyle(true);
        list.setTexts(true, {"a", "b"});
        // Big entries take 40 each, against 26 in the normal style, so two of them bring the
        // height to 145.
        QCOMPARE(list.height(), 16 + 20 + 2 * 40 + 29);
        QCOMPARE(list.findChild<QLabel *>(QStringLiteral("searchHistoryTitle"))->styleSheet(),
                 QStringLiteral("font-size: 22px;"));
    }
};

SONGVANE_TEST_MAIN(TestSearchMusicHistoryList)
#include "tst_searchmusichistorylist.moc"
