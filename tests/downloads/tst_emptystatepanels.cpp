// The empty-state panel's link (one connection whatever the language
// changes) and the paste tile's local command.
#include "core/IPCClient.h"
#include "core/InitSkin.h"
#include "core/LinkTranslatorManage.h"
#include "downloads/NoFilesYet.h"
#include "downloads/ParseUrlGuid.h"
#include "mainwindow/Pages.h"
#include "tests/support/TestEnvironment.h"
#include "tests/widgets/WidgetTestHelpers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QColor>
#include <QImage>
#include <QLayout>
#include <QLabel>
#include <QSignalSpy>

namespace {
// Installs `in` (or takes `out` away) and tells every registered widget,
// as a change of the interface language does.
void relabel(QTranslator *in, QTranslator *out = nullptr)
{
    // Either argument may be null, so the same helper can put a translator in or take it out.
    if (in)
        QCoreApplication::installTranslator(in);
    if (out)
        QCoreApplication::removeTranslator(out);
    // Has to come after the change above, because widgets that look up their texts during this
    // call must already see the new set of translators.
    LinkTranslatorManage::Instance()->notify();
}
} // namespace

// Each test builds its own widget, but the page, IPC and translator singletons outlive them, so a
// spy counts only from the moment it is created within its test.
class TestEmptyStatePanels : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other tests; if the skin fails to load, Qt Test runs none of them.
    void initTestCase() { QVERIFY(InitSkin()); }

    void linkLeadsToItsPageOnce_data()
    {
        QTest::addColumn<bool>("downloaded");
        QTest::newRow("home") << false;
        QTest::newRow("downloaded") << true;
    }

    void linkLeadsToItsPageOnce()
    {
        QFETCH(bool, downloaded);
        NoFilesYet panel;
        auto *link = panel.findChild<QLabel *>(QStringLiteral("toOtherPageLabel"));
        // Both spies exist before the first click, so the later counts are totals for the whole
        // test.
        QSignalSpy home(Pages::Instance(), &Pages::sGotoHome);
        QSignalSpy library(Pages::Instance(), &Pages::sGotoDownloaded);

        // Before a variant is chosen the line is empty and leads nowhere.
        QCOMPARE(link->text(), QString());
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(home.count() + library.count(), 0);

        if (downloaded)
            panel.initGoDownloaded();
        else
            panel.initGoHome();
        QVERIFY(link->text().contains(QStringLiteral("rgba(28, 141, 252, 1)")));
        QVERIFY(link->text().contains(downloaded ? QStringLiteral(">Downloaded</span>") : QStringLiteral(">Home</span>")));

        WidgetTestHelpers::MarkingTranslator marking("NoFilesYet");
        // Three rounds give six notifications. If each of them connected the link again, the one
        // click below would arrive seven times instead of once.
        for (int i = 0; i < 3; ++i) {
            relabel(&marking);
            relabel(nullptr, &marking);
        }
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(home.count(), downloaded ? 0 : 1);
        QCOMPARE(library.count(), downloaded ? 1 : 0);
        // The total stays at the 1 left by the left click, so a right click must not follow the
        // link.
        QTest::mouseClick(link, Qt::RightButton);
        QCOMPARE(home.count() + library.count(), 1);
    }

    void languageChangeKeepsTheVariant()
    {
        NoFilesYet panel;
        panel.initGoDownloaded();
        WidgetTestHelpers::MarkingTranslator marking("NoFilesYet");
        relabel(&marking);
        auto *link = panel.findChild<QLabel *>(QStringLiteral("toOtherPageLabel"));
        QVERIFY(link->text().startsWith(QStringLiteral("[tr] ")));
        // The search text has no leading ">" here, so it matches whether or not the marker stands
        // between the tag and the word.
        QVERIFY(link->text().contains(QStringLiteral("Downloaded</span>")));
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("not_files_yet_label"))->text(),
                 QStringLiteral("[tr] No files yet"));
        // An installed translator affects the whole application, so it is taken out before the
        // test ends.
        relabel(nullptr, &marking);
    }

    void anyPressOnTheTileAsksForThePasteDialog_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
    }

    void anyPressOnTheTileAsksForThePasteDialog()
    {
        QFETCH(int, button);
        ParseUrlGuid tile;
        tile.resize(747, 409);
        QSignalSpy received(IPCClient::instance(), &IPCClient::sDataReceived);
        // Only a press is sent, without a release, and the count is read straight afterwards, so
        // the command must be emitted while the press is being handled.
        QTest::mousePress(&tile, Qt::MouseButton(button), {}, QPoint(5, 5));
        QCOMPARE(received.count(), 1);
        // The command arrives as JSON text in the signal's first argument. Text that does not
        // parse gives an empty object, which fails the comparison, as does any extra key.
        const QJsonObject command = QJsonDocument::fromJson(received.at(0).at(0).toString().toUtf8()).object();
        QCOMPARE(command, QJsonObject({{"type", "showParsePage"}}));
    }

    void tileCardAndCaption()
    {
        QStringList warnings;
        // The message handler must be a plain function pointer, so its lambda cannot capture the
        // list; it reaches it through this static pointer instead.
        static QStringList *sink = nullptr;
        sink = &warnings;
        // Installed before the tile is built, so that style sheet warnings from construction and
        // from painting are both collected. Other message types are dropped meanwhile.
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg && sink)
                *sink << text;
        });
        ParseUrlGuid tile;
        tile.resize(747, 409);
        auto *card = tile.findChild<QWidget *>(QStringLiteral("widget"));
        auto *caption = tile.findChild<QLabel *>(QStringLiteral("label_2"));
        const QImage plain = card->grab().toImage();
        // The hover rule draws its purple border (a colour the style sheet
        // parser accepts), and only under the mouse.
        card->setAttribute(Qt::WA_UnderMouse, true);
        // The style takes the hover state from this attribute, so no real pointer is needed and
        // the tile need not be shown.
        const QImage hovered = card->grab().toImage();
        card->setAttribute(Qt::WA_UnderMouse, false);
        // Restored before the first check, because a failing QCOMPARE returns at once and would
        // leave the handler writing into a destroyed list.
        qInstallMessageHandler(previous);
        sink = nullptr;
        QCOMPARE(warnings, QStringList());
        // The point (240, 0) lies on the top edge, where hovering changes the colour, while (20,
        // 135) lies inside the card and keeps its background.
        QCOMPARE(QColor(hovered.pixel(240, 0)), QColor(189, 125, 255));
        QCOMPARE(QColor(plain.pixel(240, 0)), QColor(252, 249, 255));
        QCOMPARE(QColor(hovered.pixel(20, 135)), QColor(252, 249, 255));

        // The card is centred by its spacers; the caption takes the hand
        // cursor and its font rule.
        tile.layout()->activate();
        // Centres are whole numbers, so a card whose size differs from the tile's by an odd amount
        // can be one pixel off. For the 747 by 409 tile the centre is (373, 204).
        QVERIFY(qAbs(card->geometry().center().x() - tile.rect().center().x()) <= 1);
        QVERIFY(qAbs(card->geometry().center().y() - tile.rect().center().y()) <= 1);
        QCOMPARE(caption->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(card->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(caption->styleSheet(), QStringLiteral("font-family: Poppins;\nfont-size: 16px;\nfont-weight: 460;\n\n"));
        QCOMPARE(caption->alignment(), Qt::AlignCenter);
        QCOMPARE(caption->text(), QStringLiteral("Click to paste URL(s)"));
    }
};

SONGVANE_TEST_MAIN(TestEmptyStatePanels)
#include "tst_emptystatepanels.moc"
