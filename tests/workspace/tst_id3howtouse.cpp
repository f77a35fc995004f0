// The how-to guide: paging with the arrows, the wide dot, the pictures, the
// close button, and a fresh start at every opening.
#include "tests/support/TestEnvironment.h"
#include "tests/widgets/WidgetTestHelpers.h"
#include "workspace/ID3HowToUse.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

class TestID3HowToUse : public QObject
{
    Q_OBJECT

private:
    // findChild() searches all levels below the guide and gives null for an unknown name, which
    // the callers do not expect.
    static QPushButton *button(QWidget *guide, const char *name)
    {
        return guide->findChild<QPushButton *>(QLatin1String(name));
    }
    static QLabel *label(QWidget *guide, const char *name)
    {
        return guide->findChild<QLabel *>(QLatin1String(name));
    }

    // Which arrows show, which dot is wide and which picture shows.
    static void checkPage(ID3HowToUse &guide, int page)
    {
        QCOMPARE(guide.currentPage(), page);
        // isHidden() instead of isVisible(): outOfRange() never shows the guide, and children of
        // an unshown window are not visible whether or not they were hidden themselves.
        QCOMPARE(!button(&guide, "prePage")->isHidden(), page != 0);
        QCOMPARE(!button(&guide, "nextPage")->isHidden(), page != 2);
        // These must match the object names in the guide letter by letter, unusual spelling
        // included.
        const char *const dots[] = {"oreder_1", "oreder_2", "oreder_3"};
        for (int i = 0; i < 3; ++i) {
            QLabel *dot = label(&guide, dots[i]);
            // For page 1 the widths are 8, 16 and 8, and the middle dot is the opaque one.
            QCOMPARE(dot->size(), i == page ? QSize(16, 8) : QSize(8, 8));
            QCOMPARE(dot->styleSheet(), i == page ? QStringLiteral("border-radius:4px;background:rgba(255, 255, 255, 1);")
                                                  : QStringLiteral("border-radius:4px;background:rgba(255, 255, 255, 0.5);"));
        }
        // Pages count from 0, and so do the picture files: page 2 needs how_use_2.png.
        const QImage expected = WidgetTestHelpers::resourceImage(
            QStringLiteral(":/image/songvane/howToWd/how_use_%1.png").arg(page));
        // Two null images compare equal, so without this check a missing picture could pass the
        // comparison below.
        QVERIFY(!expected.isNull());
        QCOMPARE(WidgetTestHelpers::shownImage(label(&guide, "guidLab")), expected);
    }

private slots:
    void paging()
    {
        ID3HowToUse guide;
        guide.show();
        QVERIFY(QTest::qWaitForWindowExposed(&guide));
        QCOMPARE(guide.size(), QSize(1260, 724));
        checkPage(guide, 0);

        // The clicks walk 0, 1, 2, 1, 0, which crosses both page borders in both directions and
        // checks the arrows at both ends.
        button(&guide, "nextPage")->click();
        checkPage(guide, 1);
        button(&guide, "nextPage")->click();
        checkPage(guide, 2);
        button(&guide, "prePage")->click();
        checkPage(guide, 1);
        button(&guide, "prePage")->click();
        checkPage(guide, 0);
    }

    // Numbers outside the three pages change nothing.
    void outOfRange_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("asked");
        QTest::newRow("below the first") << 0 << -1;
        QTest::newRow("past the last") << 2 << 3;
        QTest::newRow("far away") << 1 << 1000;
    }
    void outOfRange()
    {
        QFETCH(int, start);
        QFETCH(int, asked);
        ID3HowToUse guide;
        // The first call puts the guide on a valid page and the second asks for an invalid one:
        // from page 2, asking for 3 must leave page 2 with its dot, arrows and picture.
        guide.changePage(start);
        guide.changePage(asked);
        checkPage(guide, start);
    }

    // The close button (top right of the guide) ends the modal run; the next
    // opening starts at the first page again.
    void closeAndReopen()
    {
        // Each round builds a new guide and leaves it on page 1, so a page remembered outside the
        // object would fail the first check of the second round.
        for (int opening = 0; opening < 2; ++opening) {
            ID3HowToUse guide;
            checkPage(guide, 0);
            QPushButton *close = nullptr;
            // Found by its picture rather than by an object name.
            for (QPushButton *candidate : guide.findChildren<QPushButton *>()) {
                if (candidate->styleSheet().contains(QStringLiteral(":/image/close-56x56.png")))
                    close = candidate;
            }
            QVERIFY(close);
            // The geometry is relative to the parent, so it means the intended spot only together
            // with the parent check below.
            QCOMPARE(close->geometry(), QRect(1000, 40, 40, 40));
            QCOMPARE(close->parentWidget()->objectName(), QStringLiteral("widget"));
            button(&guide, "nextPage")->click();
            // exec() blocks in its own event loop, so the click has to be arranged beforehand. The
            // zero timer fires once that loop runs.
            QTimer::singleShot(0, close, &QPushButton::click);
            QCOMPARE(guide.exec(), int(QDialog::Accepted));
        }
        QVERIFY(!QPixmap(QStringLiteral(":/image/close-56x56.png")).isNull());
    }
};

SONGVANE_TEST_MAIN(TestID3HowToUse)
#include "tst_id3howtouse.moc"
