// The row menus: an entry's signal comes while the menu is still open, a
// focus loss only closes, the sizes of the entry sets, and the placement
// inside the available area.
#include "core/InitSkin.h"
#include "downloads/DownloadedMenu.h"
#include "downloads/DownloadingMenu.h"
#include "downloads/DownloadingMoreWd.h"
#include "downloads/HarluneMenu.h"
#include "downloads/RowPopups.h"
#include "tests/support/TestEnvironment.h"
#include "tests/widgets/WidgetTestHelpers.h"

#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace {
// The menu's visible card, inside the shadow border.
QSize cardSize(BaseDialog &menu)
{
    // The result is 40 px smaller each way than size(), as downloadedMenuHeights checks. QWidget's
    // frameGeometry() is not virtual and never smaller than the widget, so the parameter has to
    // stay a BaseDialog for the shadow to be left out.
    return menu.frameGeometry().size();
}

// sendEvent delivers the event before it returns, so callers can check the menu on the next line,
// and the menu need not hold the real keyboard focus.
void loseFocus(QWidget *menu)
{
    QFocusEvent event(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(menu, &event);
}

// Clicks the entry and returns whether the menu was still shown when the
// signal came, and whether it is hidden afterwards.
template <typename Menu, typename Signal>
QPair<bool, bool> clickEntry(Menu &menu, const QString &entry, Signal signal)
{
    menu.show();
    bool openAtSignal = false;
    int emitted = 0;
    // Needs a new menu for each call: the connection lasts as long as the menu, while the lambda
    // refers to locals of this call.
    QObject::connect(&menu, signal, &menu, [&]() {
        openAtSignal = menu.isVisible();
        ++emitted;
    });
    menu.template findChild<QPushButton *>(entry)->click();
    // The first half also demands exactly one emission: a signal that comes twice, or not at all,
    // gives false even if the menu was open.
    return {openAtSignal && emitted == 1, !menu.isVisible()};
}
} // namespace

class TestRowMenus : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs no test function when initTestCase fails, so the sizes below are not measured
    // without the skin.
    void initTestCase() { QVERIFY(InitSkin()); }

    void downloadedMenuEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("signal");
        // SIGNAL() turns the signature into a string with Qt's code for a signal in front. That
        // lets one test body take its signal from the table, for the spy and for the string form
        // of connect.
        QTest::newRow("play") << "downloadedMenuPlayBtn" << QByteArray(SIGNAL(sPlay()));
        QTest::newRow("playlist") << "downloadedMenuAddPlaylistBtn" << QByteArray(SIGNAL(sAddPlaylist()));
        QTest::newRow("location") << "downloadedMenuFileLocationBtn" << QByteArray(SIGNAL(sFileLocation()));
        QTest::newRow("open link") << "downloadedMenuOpenLinkBtn" << QByteArray(SIGNAL(sOpenLink()));
        QTest::newRow("copy link") << "downloadedMenuCopyLinkBtn" << QByteArray(SIGNAL(sCopyLink()));
        QTest::newRow("tags page") << "downloadedMenuID3Btn" << QByteArray(SIGNAL(sOpenLinkID3()));
        QTest::newRow("lyrics page") << "downloadedMenuCopyLrcBtn" << QByteArray(SIGNAL(sOpenLinkLrc()));
        QTest::newRow("delete") << "downloadedMenuDeleteBtn" << QByteArray(SIGNAL(sDelete()));
    }

    void downloadedMenuEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QByteArray, signal);
        QWidget row;
        auto *menu = new DownloadedMenu(&row);
        menu->show();
        QSignalSpy spy(menu, signal.constData());
        QSignalSpy closed(menu, SIGNAL(sClose()));
        // The signal is known only by its string here, so clickEntry, which needs a member
        // pointer, cannot be used. noteShown runs during the emission and records whether the menu
        // is still on screen.
        connect(menu, signal.constData(), this, SLOT(noteShown()));
        m_shownMenu = menu;
        // The rows share one test object, so a true left by the row before would let this one pass
        // without its signal.
        m_wasShown = false;
        menu->findChild<QPushButton *>(entry)->click();
        QCOMPARE(spy.count(), 1);
        QVERIFY(m_wasShown);
        QVERIFY(!menu->isVisible());
        // Choosing an entry hides the menu without sClose, which belongs to the focus loss tested
        // below.
        QCOMPARE(closed.count(), 0);
    }

    void focusLossOnlyCloses()
    {
        QWidget row;
        auto *downloaded = new DownloadedMenu(&row);
        auto *downloading = new DownloadingMenu(&row);
        auto *sister = new HarluneMenu(&row);
        for (BaseDialog *menu : QList<BaseDialog *>{downloaded, downloading, sister}) {
            menu->show();
            QSignalSpy closed(menu, SIGNAL(sClose()));
            QList<QSignalSpy *> entries;
            const QMetaObject *meta = menu->metaObject();
            // Starting at methodOffset() takes the menu class's own signals and leaves out
            // inherited ones. A new entry signal is thus covered without a change here.
            for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
                const QMetaMethod method = meta->method(i);
                // sClose is the one signal a focus loss has to send, so it has its own spy. The
                // "2" put before the signature is the code that SIGNAL() would add.
                if (method.methodType() == QMetaMethod::Signal && method.name() != "sClose")
                    entries << new QSignalSpy(menu, QByteArray("2" + method.methodSignature()).constData());
            }
            // With no spies the loop below would check nothing and still pass.
            QVERIFY(!entries.isEmpty());
            loseFocus(menu);
            QCOMPARE(closed.count(), 1);
            QVERIFY(!menu->isVisible());
            for (QSignalSpy *spy : entries)
                QCOMPARE(spy->count(), 0);
            qDeleteAll(entries);
        }
        // Declared after its parent, so it is destroyed first and the parent does not try to
        // delete an object on the stack.
        DownloadingMoreWd more(&row);
        more.show();
        loseFocus(&more);
        QVERIFY(!more.isVisible());
    }

    void downloadedMenuHeights()
    {
        DownloadedMenu menu;
        // The order the row uses: the promotion call decides.
        menu.showAddPlaylistBtn(false);
        QCOMPARE(cardSize(menu).height(), 246);
        menu.showPlayBtn(true);
        menu.showShareID3AndLrc(false);
        QCOMPARE(cardSize(menu).height(), 260);
        // The same menu goes from 246 to 260 to 280 px, so each call has to set the height anew
        // and not keep what an earlier one left.
        menu.showShareID3AndLrc(true);
        QCOMPARE(cardSize(menu).height(), 280);
        QCOMPARE(menu.size() - cardSize(menu), QSize(40, 40));
    }

    void sisterMenu()
    {
        // All four entries share one signal and differ only in the number it carries, 0 to 3.
        for (const auto &entry : QList<QPair<QString, int>>{{"downloadedMenuPlayBtn", 0},
                                                            {"downloadedMenuAddPlaylistBtn", 1},
                                                            {"downloadedMenuFileLocationBtn", 2},
                                                            {"downloadedMenuOpenLinkBtn", 3}}) {
            HarluneMenu menu;
            menu.show();
            QSignalSpy chosen(&menu, &HarluneMenu::sAddConverter);
            menu.findChild<QPushButton *>(entry.first)->click();
            QCOMPARE(chosen.count(), 1);
            QCOMPARE(chosen.first().first().toInt(), entry.second);
            QVERIFY(!menu.isVisible());
        }
        HarluneMenu music;
        music.showMergerBtn(false);
        QCOMPARE(cardSize(music).height(), 156);
        // The menu is not shown here, so isVisible() would be false for every child; isHidden()
        // tells whether this button itself was hidden.
        QVERIFY(music.findChild<QPushButton *>(QStringLiteral("downloadedMenuOpenLinkBtn"))->isHidden());
    }

    void downloadingMenuSize_data()
    {
        QTest::addColumn<bool>("translated");
        QTest::addColumn<bool>("end");
        QTest::newRow("source text, no end") << false << false;
        QTest::newRow("source text, end") << false << true;
        QTest::newRow("long text, no end") << true << false;
    }

    // 186 wide while the link entry's text is narrower than 87 px, else its
    // width + 110.
    void downloadingMenuSize()
    {
        QFETCH(bool, translated);
        QFETCH(bool, end);
        WidgetTestHelpers::MarkingTranslator marking("DownloadingMenu");
        // The translator has to be in place while the constructor runs, as the link's text is read
        // from the finished menu.
        if (translated)
            QCoreApplication::installTranslator(&marking);
        DownloadingMenu menu;
        QCoreApplication::removeTranslator(&marking);
        auto *link = menu.findChild<QPushButton *>(QStringLiteral("openLinkBtn"));
        const int textWidth = QFontMetrics(link->font()).horizontalAdvance(link->text());
        if (translated)
            QVERIFY(textWidth >= 87);
        menu.showEndBtn(end);
        // The width jumps at the limit: a text of 86 px gives 186, one of 87 gives 197. The End
        // entry adds 47 px of height.
        QCOMPARE(cardSize(menu), QSize(textWidth < 87 ? 186 : textWidth + 110, end ? 143 : 96));
        QCOMPARE(menu.findChild<QPushButton *>(QStringLiteral("download_end_btn"))->isHidden(), !end);
    }

    void downloadingMenuEntries()
    {
        DownloadingMenu menu;
        QCOMPARE(clickEntry(menu, "copyLinkBtn", &DownloadingMenu::sCopyLink), qMakePair(true, true));
        DownloadingMenu second;
        QCOMPARE(clickEntry(second, "openLinkBtn", &DownloadingMenu::sOpenLink), qMakePair(true, true));
        DownloadingMenu third;
        third.showEndBtn(true);
        QCOMPARE(clickEntry(third, "download_end_btn", &DownloadingMenu::sEndClicked), qMakePair(true, true));
    }

    void morePopup()
    {
        DownloadingMoreWd more;
        QCOMPARE(more.size(), QSize(246, 110));
        QVERIFY(more.findChild<QWidget *>(QStringLiteral("EndContainer"))->isHidden());
        more.showEndBtn(true);
        QCOMPARE(more.size(), QSize(246, 146));
        more.showEndBtn(false);
        // End takes 36 px, and hiding it again has to give them back.
        QCOMPARE(more.size(), QSize(246, 110));
        // Clicks on the icons reach the buttons beneath, except End's.
        QVERIFY(!more.findChild<QLabel *>(QStringLiteral("EndIcon"))->testAttribute(Qt::WA_TransparentForMouseEvents));
        for (const char *icon : {"viewLinkIcon", "copyLinkIcon", "deleteIcon"})
            QVERIFY(more.findChild<QLabel *>(QString::fromLatin1(icon))->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(clickEntry(more, "deleteBtn", &DownloadingMoreWd::sMoreDelete), qMakePair(true, true));
        DownloadingMoreWd second;
        QCOMPARE(clickEntry(second, "viewLinkBtn", &DownloadingMoreWd::sMoreViewLink), qMakePair(true, true));
        DownloadingMoreWd third;
        QCOMPARE(clickEntry(third, "copyLinkBtn", &DownloadingMoreWd::sMoreCopyLink), qMakePair(true, true));
    }

    void placementKeepsTheMenuInside_data()
    {
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<QPoint>("placed");
        // A 200 x 100 menu in the area (0, 0) .. (999, 799).
        QTest::newRow("room enough") << QPoint(100, 100) << QPoint(100, 100);
        // The area's last column is 999, and the largest left edge is 999 - 200 = 799. The menu
        // then covers 799 to 998, so one column stays free. In the same way the largest top edge
        // is 799 - 100 = 699.
        QTest::newRow("touching the right edge") << QPoint(799, 100) << QPoint(799, 100);
        QTest::newRow("past the right edge") << QPoint(900, 100) << QPoint(799, 100);
        QTest::newRow("past the bottom") << QPoint(100, 760) << QPoint(100, 699);
        // Each axis is limited on its own: 990 becomes 799 and 790 becomes 699.
        QTest::newRow("past both") << QPoint(990, 790) << QPoint(799, 699);
    }

    void placementKeepsTheMenuInside()
    {
        QFETCH(QPoint, topLeft);
        QFETCH(QPoint, placed);
        QCOMPARE(RowPopups::keepInside(topLeft, QSize(200, 100), QRect(0, 0, 1000, 800)), placed);
    }

    void shownMenuStaysOnTheScreen()
    {
        const QRect area = RowPopups::availableArea();
        QWidget row;
        auto *menu = new DownloadedMenu(&row);
        menu->showShareID3AndLrc(false);
        // Only 5 px from the corner, the menu has no room to either side and must be moved both
        // left and up.
        RowPopups::showMenuAt(menu, area.bottomRight() - QPoint(5, 5));
        QVERIFY(area.contains(menu->frameGeometry()));
        // The one free pixel is the same as in the table above. frameGeometry() leaves out the
        // shadow, so it is the card's edge that is placed here.
        QCOMPARE(menu->frameGeometry().bottomRight(), area.bottomRight() - QPoint(1, 1));
    }

public slots:
    // A public slot, because Qt Test would run a private one as a test of its own.
    void noteShown() { m_wasShown = m_shownMenu && m_shownMenu->isVisible(); }

private:
    // Set before the click and not owned: the row widget deletes the menu.
    QWidget *m_shownMenu = nullptr;
    bool m_wasShown = false;
};

SONGVANE_TEST_MAIN(TestRowMenus)
#include "tst_rowmenus.moc"
