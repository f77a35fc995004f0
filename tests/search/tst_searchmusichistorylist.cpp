// The drop-down of search texts: at most six entries, the history's title row
// and delete buttons, its height fitted to them, and deleting through the
// download library's stored history.
#include "engine/Quarrioutil.h"
#include "search/page/SearchMusicHistoryList.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace {
FakeQuarrioLibrary &fake()
{
    return FakeQuarrioLibrary::instance();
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
        Quarrioutil::setLibraryFunctions(&fake().table());
        m_wrapper = new Quarrioutil;
    }

    void cleanupTestCase()
    {
        delete m_wrapper;
        fake().reset();
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void entries()
    {
        SearchMusicHistoryList list;
        list.setTexts(false, {"1", "2", "3", "4", "5", "6", "7", "8"});
        QCOMPARE(list.texts(), (QVector<QString>{"1", "2", "3", "4", "5", "6"}));
        QVERIFY(list.findChildren<QPushButton *>(QStringLiteral("deleteBtn")).isEmpty());
        QVERIFY(!list.findChild<QLabel *>(QStringLiteral("historyTitle")));
        const int suggestionsHeight = list.height();

        list.setTexts(true, {"1", "2", "3", "4", "5", "6", "7"});
        QCOMPARE(list.findChildren<QPushButton *>(QStringLiteral("deleteBtn")).size(), 6);
        QVERIFY(list.findChild<QLabel *>(QStringLiteral("historyTitle")));
        QVERIFY(list.height() > suggestionsHeight);

        list.setTexts(true, {"1"});
        QVERIFY(list.height() < suggestionsHeight);
        QVERIFY(!list.isVisible());
    }

    void pickAndDelete()
    {
        SearchMusicHistoryList list;
        list.setTexts(true, {QStringLiteral("Caf\u00e9"), QStringLiteral("two")});
        list.show();
        QSignalSpy picked(&list, &SearchMusicHistoryList::sSearchText);
        QSignalSpy killed(&list, &SearchMusicHistoryList::sKillSearchText);
        list.findChildren<QPushButton *>(QStringLiteral("entryBtn")).at(1)->click();
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toString(), QStringLiteral("two"));

        const int height = list.height();
        list.findChildren<QPushButton *>(QStringLiteral("deleteBtn")).at(0)->click();
        QTRY_COMPARE(killed.count(), 1);
        QCOMPARE(killed.at(0).at(0).toString(), QStringLiteral("Caf\u00e9"));
        QCOMPARE(fake().calls("eraseAssociateHistory").size(), 1);
        QCOMPARE(fake().calls("eraseAssociateHistory").first().text(0), QByteArray("Caf\xc3\xa9"));
        QCOMPARE(list.texts(), QVector<QString>{QStringLiteral("two")});
        QVERIFY(list.height() < height);
        QVERIFY(list.isVisible());

        list.findChildren<QPushButton *>(QStringLiteral("deleteBtn")).at(0)->click();
        QTRY_COMPARE(killed.count(), 2);
        QVERIFY(list.texts().isEmpty());
        QVERIFY(!list.isVisible());
    }
};

SONGVANE_TEST_MAIN(TestSearchMusicHistoryList)
#include "tst_searchmusichistorylist.moc"
