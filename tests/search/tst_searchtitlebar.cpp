// The results page's title bar and source drop-down: rows, marks and
// analytics of the sources, the source names shown, the brand flag that
// hides the source button, and the batch button's width per language.
#include "core/InitSkin.h"
#include "core/LinkTranslatorManage.h"
#include "search/page/SearchTitleWd.h"
#include "search/page/SourceList.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/Button.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace {
// Recognises a marked row by its look alone: a label counts if its object name ends in "BtnText"
// and its style sheet equals this text exactly. Another spelling of the same colour, or a second
// property in the sheet, would make a marked row count as unmarked.
QStringList markedRows(const SourceList &list)
{
    QStringList marked;
    for (QLabel *label : list.findChildren<QLabel *>()) {
        if (label->objectName().endsWith(QLatin1String("BtnText"))
            && label->styleSheet() == QLatin1String("color: rgba(28, 141, 252, 1);"))
            marked << label->objectName();
    }
    return marked;
}
} // namespace

// Each test builds its own widget and never shows it, which is why visibility is asked with
// isHidden(): it tells whether a child was hidden explicitly, while isVisible() would be false for
// all children of an unshown parent.
class TestSearchTitleBar : public QObject
{
    Q_OBJECT

private slots:
    void sourceRows_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("event");  // empty: none sent
        QTest::newRow("YouTube") << "youtubeBtn" << "youtube" << "search_source_youtube";
        // This source still has to emit sUseSource; the empty event means that the click must
        // leave the analytics log as it was.
        QTest::newRow("YouTube Music") << "youtubeMusicBtn" << "youtubeMusic" << "";
        QTest::newRow("Jamendo") << "jamendoBtn" << "jamendo" << "search_source_jamendo";
        QTest::newRow("4Shared") << "fourSharedBtn" << "fourshared" << "search_source_4shared";
        QTest::newRow("SoundCloud") << "soundCloudBtn" << "soundcloud" << "search_source_soundcloud";
    }

    void sourceRows()
    {
        QFETCH(QString, row);
        QFETCH(QString, source);
        QFETCH(QString, event);
        SourceList list;
        QSignalSpy used(&list, &SourceList::sUseSource);
        // The log keeps the events of earlier rows, so its length before the click marks where
        // this row's own events begin.
        const QStringList before = analyticsEvents();
        list.findChild<QPushButton *>(row)->click();
        QCOMPARE(used.count(), 1);
        QCOMPARE(used.at(0).at(0).toString(), source);
        const QStringList sent = analyticsEvents().mid(before.size());
        QCOMPARE(sent, event.isEmpty() ? QStringList() : QStringList{event});
    }

    void sourceMarks()
    {
        SourceList list;
        QCOMPARE(markedRows(list), QStringList{"youtubeBtnText"});
        list.setIndex(4);
        // The label names do not follow from the button names: the button is "youtubeMusicBtn",
        // its label "ytbMusicBtnText".
        QCOMPARE(markedRows(list), QStringList{"ytbMusicBtnText"});
        list.setIndex(2);
        QCOMPARE(markedRows(list), QStringList{"fourSharedBtnText"});
        // An index without a row of its own removes the mark from the former row, yet index()
        // still returns it.
        list.setIndex(7);
        QVERIFY(markedRows(list).isEmpty());
        QCOMPARE(list.index(), 7);
        QVERIFY(!list.findChild<QPushButton *>(QStringLiteral("jamendoBtn"))->isHidden());
    }

    void sourceNames()
    {
        SearchTitleWd bar;
        auto *title = bar.findChild<QLabel *>(QStringLiteral("sourceBtnTitle"));
        auto *button = bar.findChild<Button *>(QStringLiteral("search_title_source_btn"));
        QCOMPARE(title->text(), QStringLiteral("YouTube"));
        // These numbers are not the row indexes of SourceList: 4 is SoundCloud here, but
        // setIndex(4) marks YouTube Music there.
        bar.setSearchSource(5);
        QCOMPARE(title->text(), QStringLiteral("Jamendo"));
        // A number without a name keeps the name shown before, so label and button both stay on
        // Jamendo.
        bar.setSearchSource(3);
        QCOMPARE(title->text(), QStringLiteral("Jamendo"));
        QCOMPARE(button->text(), QStringLiteral("Jamendo"));
        bar.setSearchSource(4);
        QCOMPARE(title->text(), QStringLiteral("SoundCloud"));
        // Only the button's text carries spaces between the letters; the label has the plain name,
        // so the two are compared separately.
        QCOMPARE(button->text(), QStringLiteral("S o u n d C l o u d"));
    }

    void sourceButtonFollowsBrandFlag_data()
    {
        QTest::addColumn<bool>("hideUser");
        QTest::addColumn<bool>("shown");
        QTest::newRow("this build") << false << true;
        QTest::newRow("hideUser") << true << false;
    }

    void sourceButtonFollowsBrandFlag()
    {
        QFETCH(bool, hideUser);
        QFETCH(bool, shown);
        SearchTitleWd bar;
        // jsInfo is shared by the whole process. It is put back before the comparison, because a
        // failing QCOMPARE returns at once and would leave the changed flag to later tests.
        const QJsonObject saved = jsInfo;
        jsInfo.insert(QStringLiteral("hideUser"), hideUser);
        // The flag is set after the bar was built, so the test holds only if showSourceList()
        // reads it at the time of the call.
        bar.showSourceList(true);
        jsInfo = saved;
        QCOMPARE(!bar.findChild<Button *>(QStringLiteral("search_title_source_btn"))->isHidden(), shown);
    }

    void hoverAndClicks()
    {
        SearchTitleWd bar;
        QSignalSpy source(&bar, &SearchTitleWd::sShowSourceList);
        QSignalSpy filter(&bar, &SearchTitleWd::sShowFilterList);
        QSignalSpy batch(&bar, &SearchTitleWd::sShowBatchList);
        QSignalSpy left(&bar, &SearchTitleWd::sSearchTitleLeaveEvent);
        emit bar.findChild<Button *>(QStringLiteral("search_title_source_btn"))->sEnter();
        bar.findChild<Button *>(QStringLiteral("search_title_filter_btn"))->click();
        // The filter list opens on a click as well as on the pointer entering, hence the count of
        // 2 below; the batch button is only clicked and counts 1.
        emit bar.findChild<Button *>(QStringLiteral("search_title_filter_btn"))->sEnter();
        bar.findChild<Button *>(QStringLiteral("search_title_batch_btn"))->click();
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&bar, &leave);
        QCOMPARE(source.count(), 1);
        QCOMPARE(source.at(0).at(0).toBool(), true);
        QCOMPARE(filter.count(), 2);
        QCOMPARE(batch.count(), 1);
        QCOMPARE(left.count(), 1);

        bar.showBatchDownloadBtn(false);
        QVERIFY(!bar.isBatchDownloadBtnShow());
    }

    void batchWidthPerLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        // The code serves both as the row's name and as the language to switch to.
        for (const char *code : {"it", "pt", "pl", "sv", "nl", "ja"})
            QTest::newRow(code) << code << 190;
        for (const char *code : {"en", "de", "fr", "zh-cn"})
            QTest::newRow(code) << code << 159;
    }

    void batchWidthPerLanguage()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        SearchTitleWd bar;
        // From a language of the other width, so the change is seen.
        LinkTranslatorManage::Instance()->changeLanguage(width == 190 ? QStringLiteral("es")
                                                                      : QStringLiteral("ja"));
        // Lets work that the language change has posted to the event loop finish before the next
        // change or the measurement.
        QCoreApplication::processEvents();
        LinkTranslatorManage::Instance()->changeLanguage(language);
        QCoreApplication::processEvents();
        auto *batch = bar.findChild<Button *>(QStringLiteral("search_title_batch_btn"));
        // Minimum and maximum are both checked because together they fix the width; one alone
        // would still let a layout resize the button.
        QCOMPARE(batch->minimumWidth(), width);
        QCOMPARE(batch->maximumWidth(), width);
        // The translator is one object for the whole process, so the language goes back to English
        // for whatever runs next.
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("en"));
        QCoreApplication::processEvents();
    }
};

SONGVANE_TEST_MAIN(TestSearchTitleBar)
#include "tst_searchtitlebar.moc"
