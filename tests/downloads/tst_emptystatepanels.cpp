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
#include <QLabel>
#include <QSignalSpy>

namespace {
// Installs `in` (or takes `out` away) and tells every registered widget,
// as a change of the interface language does.
void relabel(QTranslator *in, QTranslator *out = nullptr)
{
    if (in)
        QCoreApplication::installTranslator(in);
    if (out)
        QCoreApplication::removeTranslator(out);
    LinkTranslatorManage::Instance()->notify();
}
} // namespace

class TestEmptyStatePanels : public QObject
{
    Q_OBJECT

private slots:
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
        for (int i = 0; i < 3; ++i) {
            relabel(&marking);
            relabel(nullptr, &marking);
        }
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(home.count(), downloaded ? 0 : 1);
        QCOMPARE(library.count(), downloaded ? 1 : 0);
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
        QVERIFY(link->text().contains(QStringLiteral("Downloaded</span>")));
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("not_files_yet_label"))->text(),
                 QStringLiteral("[tr] No files yet"));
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
        QTest::mousePress(&tile, Qt::MouseButton(button), {}, QPoint(5, 5));
        QCOMPARE(received.count(), 1);
        const QJsonObject command = QJsonDocument::fromJson(received.at(0).at(0).toString().toUtf8()).object();
        QCOMPARE(command, QJsonObject({{"type", "showParsePage"}}));
    }
};

SONGVANE_TEST_MAIN(TestEmptyStatePanels)
#include "tst_emptystatepanels.moc"
