// The downloaded library's container: how the library is spread over the
// four tabs, the tab texts with their counts, switching tabs, the tab order
// per brand and the "seen" relays between the All tab and the kind tabs.
#include "core/InitSkin.h"
#include "downloads/DownloadedMainWd.h"
#include "downloads/DownloadedWd.h"
#include "downloads/ImageWd.h"
#include "downloads/MusicWd.h"
#include "downloads/VideoWd.h"
#include "tests/downloads/DownloadedLibraryFixture.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/ImageButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QStackedWidget>

namespace {

QString tabText(const DownloadedMainWd &container, const char *button)
{
    auto *tab = container.findChild<ImageButton *>(QLatin1String(button));
    return tab->findChild<QLabel *>(QStringLiteral("text"))->text();
}

} // namespace

class TestDownloadedMainWd : public QObject
{
    Q_OBJECT

private:
    DownloadedLibraryFixture f;

private slots:
    void initTestCase() { f.start(); }
    void init() { QVERIFY(f.begin()); }
    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.end();
    }
    void cleanupTestCase() { f.stop(); }

    void distributesTheLibrary()
    {
        const int music = f.add(QStringLiteral("music"), FILE_MUSIC);
        const int video = f.add(QStringLiteral("video"), FILE_VIDEO);
        const int both = f.add(QStringLiteral("both"), FILE_MUSIC | FILE_VIDEO);
        const int image = f.add(QStringLiteral("image"), FILE_PHOTO);
        const int subtitle = f.add(QStringLiteral("subtitle"), FILE_SUBTITLES);
        f.add(QStringLiteral("downloading"), FILE_DOWNLOADING_VIDEO);
        const QList<LibraryItemPtr> library = DownloadedLibraryFixture::library();
        QCOMPARE(library.size(), 6);

        DownloadedMainWd container;
        QSignalSpy musicCounts(container.musicPage(), &MusicWd::sUpdateTableWidgetCount);
        QSignalSpy videoCounts(container.videoPage(), &VideoWd::sUpdateTableWidgetCount);
        container.onAllLibraryData(QVector<LibraryItemPtr>(library.begin(), library.end()));

        QList<int> all;
        for (const LibraryItemPtr &record : container.allPage()->getDownloadedItems())
            all << record->fileId;
        QCOMPARE(all, (QList<int>{subtitle, image, both, video, music}));
        QCOMPARE(musicCounts.last(), (QVariantList{1, 2}));
        QCOMPARE(videoCounts.last(), (QVariantList{2, 1}));
        QCOMPARE(tabText(container, "allButton"), QStringLiteral("All (5)"));
        QCOMPARE(tabText(container, "musicBtn"), QStringLiteral("Music (2)"));
        QCOMPARE(tabText(container, "videoBtn"), QStringLiteral("Video (1)"));
        QCOMPARE(tabText(container, "imageBtn"), QStringLiteral("Image (1)"));
    }

    void emptyLibraryReachesEveryTab()
    {
        DownloadedMainWd container;
        QCOMPARE(tabText(container, "imageBtn"), QStringLiteral("Image"));
        container.onAllLibraryData({});
        QCOMPARE(tabText(container, "allButton"), QStringLiteral("All (0)"));
        QCOMPARE(tabText(container, "musicBtn"), QStringLiteral("Music (0)"));
        QCOMPARE(tabText(container, "videoBtn"), QStringLiteral("Video (0)"));
        QCOMPARE(tabText(container, "imageBtn"), QStringLiteral("Image (0)"));
    }

    void countReports()
    {
        DownloadedMainWd container;
        container.onUpdateTableWidgetCount(1, 2);
        QCOMPARE(tabText(container, "musicBtn"), QStringLiteral("Music (2)"));
        container.onUpdateTableWidgetCount(8, 12);
        QCOMPARE(tabText(container, "imageBtn"), QStringLiteral("Image (12)"));
        const QStringList before{tabText(container, "allButton"), tabText(container, "musicBtn"),
                                 tabText(container, "videoBtn"), tabText(container, "imageBtn")};
        container.onUpdateTableWidgetCount(4, 7);
        QCOMPARE((QStringList{tabText(container, "allButton"), tabText(container, "musicBtn"),
                              tabText(container, "videoBtn"), tabText(container, "imageBtn")}),
                 before);
    }

    void tabClicks()
    {
        DownloadedMainWd container;
        auto *stack = container.findChild<QStackedWidget *>(QStringLiteral("stack_widget"));
        const QStringList names{"allButton", "musicBtn", "videoBtn", "imageBtn"};
        const QList<QWidget *> pages{container.allPage(), container.musicPage(), container.videoPage(),
                                     container.imagePage()};
        QCOMPARE(stack->currentWidget(), pages.at(0));
        QVERIFY(container.findChild<ImageButton *>(QStringLiteral("allButton"))->isChecked());
        for (int clicked : {2, 3, 1, 0}) {
            emit container.findChild<ImageButton *>(names.at(clicked))->sClicked();
            QCOMPARE(stack->currentWidget(), pages.at(clicked));
            for (int i = 0; i < names.size(); ++i)
                QCOMPARE(container.findChild<ImageButton *>(names.at(i))->isChecked(), i == clicked);
        }
    }

    void tabOrder_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("this build") << QString() << QStringList{"allButton", "musicBtn", "videoBtn", "imageBtn"};
        QTest::newRow("Nuvotta") << "Nuvotta" << QStringList{"allButton", "videoBtn", "musicBtn", "imageBtn"};
    }

    void tabOrder()
    {
        QFETCH(QString, brand);
        QFETCH(QStringList, order);
        const QJsonObject saved = jsInfo;
        if (!brand.isEmpty())
            jsInfo.insert(QStringLiteral("appName"), brand);
        DownloadedMainWd container;
        jsInfo = saved;
        auto *layout = qobject_cast<QHBoxLayout *>(
            container.findChild<QWidget *>(QStringLiteral("topbar_wgt"))->layout());
        QVERIFY(layout);
        QStringList shown;
        for (int i = 0; i < layout->count(); ++i) {
            if (QWidget *widget = layout->itemAt(i)->widget())
                shown << widget->objectName();
        }
        QCOMPARE(shown, order);
    }

    void seenRelays()
    {
        const int song = f.add(QStringLiteral("Song"), FILE_MUSIC);
        const int picture = f.add(QStringLiteral("Picture"), FILE_PHOTO);
        const QList<LibraryItemPtr> library = DownloadedLibraryFixture::library();
        DownloadedMainWd container;
        container.onAllLibraryData(QVector<LibraryItemPtr>(library.begin(), library.end()));
        const auto indexStyle = [](QWidget *view, const char *list, int row) {
            auto *widget = view->findChild<QListWidget *>(QLatin1String(list));
            return widget->itemWidget(widget->item(row))
                ->findChild<QLabel *>(QStringLiteral("downloadedIndex"))
                ->styleSheet();
        };
        QVERIFY(!indexStyle(container.imagePage(), "image_tab", 0).isEmpty());
        QVERIFY(!indexStyle(container.allPage(), "downloaded_tab", 1).isEmpty());

        // Seen in All: the Image tab's row loses its mark.
        container.allPage()->onClickedItem(picture);
        QVERIFY(indexStyle(container.imagePage(), "image_tab", 0).isEmpty());

        // Seen in a kind tab: the All tab's row loses its mark.
        const LibraryItemPtr record = f.model->getLibraryItemPtr(song, false);
        emit container.musicPage()->sNotNewFile(record.data());
        QVERIFY(indexStyle(container.allPage(), "downloaded_tab", 1).isEmpty());
    }
};

SONGVANE_TEST_MAIN(TestDownloadedMainWd)
#include "tst_downloadedmainwd.moc"
