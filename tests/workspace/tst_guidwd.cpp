// The guide card: its add button, drops of files (and refusal of other
// drags), the how-to link with its hover look, and the card's hover line.
#include "tests/support/TestEnvironment.h"
#include "tests/widgets/WidgetTestHelpers.h"
#include "widgets/StdLabel.h"
#include "workspace/GuidWd.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>

using WidgetTestHelpers::resourceImage;
using WidgetTestHelpers::send;
using WidgetTestHelpers::shownImage;

// Sends the card synthetic events instead of moving a real pointer, then compares style sheets,
// shown pictures and signal counts.
class TestGuidWd : public QObject
{
    Q_OBJECT

private:
    // Qt Test runs init() and cleanup() around each test function and each data row, so a look or
    // flag left by one case cannot reach the next.
    GuidWd *m_card = nullptr;

    // Looks a child up by object name and type. findChild() gives null when either does not match,
    // and the callers use the result at once, so a renamed child has to be renamed here too.
    template<typename T>
    T *child(const char *name) const
    {
        return m_card->findChild<T *>(QLatin1String(name));
    }

private slots:
    void init()
    {
        m_card = new GuidWd;
        m_card->show();
        // Waits until the window system really shows the card, so that the mouse events of the
        // tests meet a laid out window.
        QVERIFY(QTest::qWaitForWindowExposed(m_card));
    }

    void cleanup() { delete m_card; }

    void form()
    {
        QCOMPARE(m_card->size(), QSize(724, 402));
        QVERIFY(m_card->acceptDrops());
        QCOMPARE(child<QPushButton>("addFiles")->text(), QStringLiteral("+ Add Files"));
        QCOMPARE(child<QLabel>("label_2")->text(), QStringLiteral("Drag and drop file here"));
        // \U takes exactly eight hex digits, so the H that follows is text and not part of the
        // character's code.
        QCOMPARE(child<StdLabel>("how_use_btn")->text(), QStringLiteral("\U0001F4A1How to Start? View Full Guide"));
        // A style sheet that names a missing picture raises no error. Loading each one here does,
        // and QVERIFY2 prints the path that failed.
        for (const char *picture : {":/image/tagsmith/bg_white.png", ":/image/tagsmith/bg_blue.png",
                                    ":/image/tagsmith/right_arrow.png", ":/image/tagsmith/right_arrow_h.png"})
            QVERIFY2(!QPixmap(QLatin1String(picture)).isNull(), picture);
    }

    void addFiles()
    {
        QSignalSpy add(m_card, &GuidWd::sAddFiles);
        QTest::mouseClick(child<QPushButton>("addFiles"), Qt::LeftButton);
        QCOMPARE(add.count(), 1);
    }

    // Only drags that carry URLs are accepted; their drop is reported once,
    // to a receiver that reads it while the slot runs.
    void drags_data()
    {
        QTest::addColumn<bool>("withUrls");
        QTest::newRow("plain text") << false;
        QTest::newRow("files and a folder") << true;
    }
    void drags()
    {
        QFETCH(bool, withUrls);
        // Both rows carry the text, so the URLs are the one difference that can decide whether the
        // drag is taken.
        QMimeData data;
        data.setText(QStringLiteral("just some text"));
        const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/music/a.mp3")),
                               QUrl::fromLocalFile(QStringLiteral("/music/albums"))};
        if (withUrls)
            data.setUrls(urls);
        const QPoint at(300, 100);

        // Offers copy and move together, so the check below shows that the card settles on copy.
        // The accepted flag is cleared first, and a true afterwards has to come from handling the
        // event.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QApplication::sendEvent(m_card, &enter);
        QCOMPARE(enter.isAccepted(), withUrls);
        if (withUrls)
            QCOMPARE(enter.dropAction(), Qt::CopyAction);

        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        move.setAccepted(false);
        QApplication::sendEvent(m_card, &move);
        QCOMPARE(move.isAccepted(), withUrls);
        if (!withUrls)
            return;   // a refused drag never drops

        // The URLs are copied inside the slot because the event and its MIME data are borrowed:
        // the event is a local of this function and a receiver must not keep the pointer.
        // sendEvent() returns after the slot has run, so the results can be compared without
        // waiting.
        QList<QUrl> received;
        int drops = 0;
        connect(m_card, &GuidWd::sFileDropped, this, [&](QDropEvent *event) {
            ++drops;
            received = event->mimeData()->urls();
        });
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_card, &drop);
        QCOMPARE(drops, 1);
        QCOMPARE(received, urls);
    }

    // The text and the arrow both open the guide; hovering either lights
    // both, and a press puts the normal look back at once.
    void howToLink_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("text") << "how_use_btn";
        QTest::newRow("arrow") << "how_use_btn_2";
    }
    void howToLink()
    {
        QFETCH(QString, name);
        // The buffer behind qPrintable() lives until the end of this statement, which is long
        // enough for the lookup.
        auto *link = child<StdLabel>(qPrintable(name));
        auto *text = child<StdLabel>("how_use_btn");
        auto *arrow = child<StdLabel>("how_use_btn_2");
        // The look at rest is the reference for the later checks. Qt reads eight digits as alpha
        // first: B2 is 178 of 255, about 70 percent opaque, and the hover colour is the same blue
        // without the alpha part.
        const QString normal = text->styleSheet();
        QVERIFY(normal.contains(QStringLiteral("color: #B21C8DFC;")));
        const QImage normalArrow = resourceImage(QStringLiteral(":/image/tagsmith/right_arrow.png"));
        const QImage hoverArrow = resourceImage(QStringLiteral(":/image/tagsmith/right_arrow_h.png"));
        auto shownArrow = [arrow] { return shownImage(arrow); };
        QCOMPARE(shownArrow(), normalArrow);

        send(link, QEvent::Enter);
        // replace() edits in place, so it works on a copy and `normal` stays usable below.
        QCOMPARE(text->styleSheet(), QString(normal).replace("color: #B21C8DFC;", "color: #1C8DFC;"));
        QCOMPARE(shownArrow(), hoverArrow);

        QSignalSpy show(m_card, &GuidWd::sShowHowToUse);
        QTest::mousePress(link, Qt::LeftButton);
        // Checked between press and release, with no Leave sent: the press alone must end the
        // hover look. The signal is counted after the release, so either half of the click may
        // emit it.
        QCOMPARE(text->styleSheet(), normal);
        QCOMPARE(shownArrow(), normalArrow);
        QTest::mouseRelease(link, Qt::LeftButton);
        QCOMPARE(show.count(), 1);

        send(link, QEvent::Enter);
        send(link, QEvent::Leave);
        QCOMPARE(text->styleSheet(), normal);
        // The spy keeps counting from the left click, so a total still at 1 means that the right
        // button opened nothing.
        QTest::mouseClick(link, Qt::RightButton);
        QCOMPARE(show.count(), 1);
    }

    void hoverLine()
    {
        // The events go straight to the card, so the result does not depend on where the pointer
        // is. The style sheets are compared as whole strings, and even a changed space fails.
        auto *line = child<QLabel>("line");
        send(m_card, QEvent::Enter);
        QCOMPARE(line->styleSheet(), QStringLiteral("background:rgba(200, 200, 200, 0.3)"));
        send(m_card, QEvent::Leave);
        QCOMPARE(line->styleSheet(), QStringLiteral("background:rgba(239, 239, 239, 1)"));
    }
};

SONGVANE_TEST_MAIN(TestGuidWd)
#include "tst_guidwd.moc"
