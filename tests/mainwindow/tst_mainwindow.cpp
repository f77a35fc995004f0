#include "core/InitSkin.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/Pages.h"
#include "tests/support/TestEnvironment.h"

#include <QDialog>
#include <QFileDialog>
#include <QSignalSpy>
#include <QStackedWidget>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitSkin()); }

    // A modal window dims the main window while it blocks it; a file
    // dialog and a window that asks for it (a toast) never do.
    void maskFollowsModalWindows_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<bool>("dims");

        QTest::newRow("dialog") << "dialog" << true;
        QTest::newRow("file dialog") << "file dialog" << false;
        QTest::newRow("dialog beside a toast") << "toast" << false;
    }

    void maskFollowsModalWindows()
    {
        QFETCH(QString, blocker);
        QFETCH(bool, dims);

        MainWindow window;
        qApp->installEventFilter(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.maskLayer()->isHidden());

        QWidget toast;
        if (blocker == QLatin1String("toast")) {
            toast.setProperty("m_bNoUseMaskLayer", true);
            toast.show();
        }
        QScopedPointer<QDialog> modal(blocker == QLatin1String("file dialog")
                                          ? new QFileDialog(nullptr)
                                          : new QDialog(nullptr));
        modal->setWindowModality(Qt::ApplicationModal);
        modal->show();
        QCoreApplication::processEvents();
        QCOMPARE(window.maskLayer()->isVisible(), dims);
        if (dims)
            QCOMPARE(window.maskLayer()->geometry(), window.rect());

        modal->hide();
        QTRY_VERIFY(window.maskLayer()->isHidden());
        qApp->removeEventFilter(&window);
    }

    void autoOpen()
    {
        MainWindow window;
        QVERIFY(!window.isAutoOpenApp());
        window.setAutoOpenApp(true);
        QVERIFY(window.isAutoOpenApp());
        // It only records the fact; the window does not show itself.
        QVERIFY(!window.isVisible());
    }

    void topLevelWindowOnLyricsPage()
    {
        MainWindow window;
        QVERIFY(window.isWindow());
        QCOMPARE(window.windowTitle(), QStringLiteral("Songvane"));
        auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        QVERIFY(stack);
        QCOMPARE(stack->count(), 3);
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("lrc_page"));
        // Built whether or not the desktop shows a tray.
        QVERIFY(window.trayIcon());
    }

    // Views that follow the download client's page hear of every resize.
    void resizeReportsDownloaderPageGeometry()
    {
        MainWindow window;
        QSignalSpy spy(&window, &MainWindow::sMainWindowSizeChange);
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(1000, 760);
        QTRY_VERIFY(!spy.isEmpty());
        auto *page = window.findChild<QWidget *>(QStringLiteral("downloader_page"));
        QVERIFY(page);
        QCOMPARE(spy.last().at(0).toRect(), page->geometry());
    }

    void pagesHubForwardsLinks()
    {
        QSignalSpy spy(Pages::Instance(), &Pages::sBrowseUrl);
        Pages::Instance()->browseUrl(QStringLiteral("https://example.org/a b"), true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("https://example.org/a b"));
        QCOMPARE(spy.at(0).at(1).toBool(), true);
    }

    // Without a logo among the resources the tray still gets a picture.
    void trayPicture()
    {
        const QIcon icon = MainWindow::trayIconPicture();
        QVERIFY(!icon.isNull());
        const QImage image = icon.pixmap(64, 64).toImage();
        QVERIFY(!image.isNull());
        QCOMPARE(image.pixelColor(32, 4).alpha(), 255);
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }
};

SONGVANE_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
