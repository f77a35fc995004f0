// The downloaded row: its setters, the menu entries by file type, the
// missing-file path and the actions' signals.
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "downloads/DownloadedMenu.h"
#include "downloads/DownloadedOperateWd.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestEnvironment.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
// Searches the whole subtree for a QLabel with this object name and gives null when there is none.
// The tests use the result without a check, so each name passed must match the one the row gives
// its label.
QLabel *child(QWidget *row, const char *name)
{
    return row->findChild<QLabel *>(QString::fromLatin1(name));
}

// A list, an item in it and a row widget for that item, made new for each test. The row is not set
// as the item's widget here: tests that need it placed in the list call setItemWidget themselves,
// because some results depend on whether it sits there.
struct Row
{
    QListWidget owner;
    QListWidgetItem *item = nullptr;
    DownloadedOperateWd *row = nullptr;

    Row()
    {
        // The width matters to titleFitsTheFreeWidth, which works out the free space from it: 1000
        // - 365 leaves 635 pixels before any badge is taken off.
        owner.resize(1000, 400);
        item = new QListWidgetItem(&owner);
        // The 5 is the file id that the signal tests expect back, even where no library record is
        // given to the row.
        row = new DownloadedOperateWd(5, item, &owner);
        row->resize(936, 96);
    }

    // The menu the row opened last.
    DownloadedMenu *openMenu()
    {
        // The slot is called directly, without a context menu event, so what a real right click
        // does besides opening the menu is not exercised through this helper.
        row->onMenu(QPoint(100, 100));
        // An earlier menu may still be a child of the row when another is opened. Children are
        // found in the order they were added, so the last one is the newest.
        const QList<DownloadedMenu *> menus = row->findChildren<DownloadedMenu *>();
        return menus.isEmpty() ? nullptr : menus.last();
    }
};

// A record of a kind as the library lists it.
LibraryItemPtr record(int fileId, const QString &format, int kind, const QString &picture)
{
    // Most fields are worked out from the id, so that two ids can give records that differ nearly
    // everywhere. An empty picture stands for a record with no thumbnail and no favicon.
    LibraryItemPtr item(new LibraryItem);
    item->fileId = fileId;
    item->format = format;
    item->medialocation = kind;
    // An odd id gives a short title and an even one the same text twelve times over. For "mp3" and
    // 12 that is 13 characters times 12, or 156, long enough to press on the width of the row.
    item->title = QStringLiteral("%1 title %2 ").arg(format).arg(fileId).repeated(fileId % 2 ? 1 : 12);
    // The remainder plus one stays within 1 to 9, so the single 0 before it makes a valid
    // two-digit day: 7 gives 08 and 12 gives 04.
    item->createtm = QStringLiteral("2024/05/0%1").arg(fileId % 9 + 1);
    // An even id gets "00:00", the value for which the row hides its duration label; 7 gets
    // "03:27".
    item->duration = fileId % 2 ? QStringLiteral("03:2%1").arg(fileId % 10) : QStringLiteral("00:00");
    item->quality = kind == FILE_PHOTO ? 0 : (kind == FILE_MUSIC ? 320 : 1080);
    item->has_cc = fileId % 2;
    item->show_snapshot = picture.isEmpty() ? 0 : 1;
    item->snapshot = picture;
    item->filePath = picture;
    item->favicon = picture.isEmpty() ? QString() : QStringLiteral("http://127.0.0.1:9/favicon%1").arg(fileId);
    return item;
}

// Fills a row with its record as the downloaded lists fill a new row.
void fill(DownloadedOperateWd *row, const LibraryItemPtr &item)
{
    row->setLibraryItemPtr(item);
    // The new mark falls on ids divisible by 3, so record 12 carries it and record 7 does not.
    row->setIsNew(item->fileId % 3 == 0);
    row->setDate(item->createtm);
    row->setSize(QStringLiteral("%1 MB").arg(item->fileId));
    row->setFormat(item->format);
    row->setFileType(item->medialocation);
    row->setIndex(item->fileId);
    row->showQuality(item->quality > 0);
    // An image gets no quality text at all, so text left in the badge by an earlier record would
    // remain unless rebind cleared it. The same goes for the snapshot below, which is set just for
    // records that have one.
    if (item->isImage())
        row->showQuality(false);
    else
        row->setQuality(QString::number(item->quality) + (item->isMusic() ? QLatin1Char('K') : QLatin1Char('P')));
    row->showCC(item->has_cc == 1);
    row->setDuration(item->duration);
    if (item->show_snapshot == 1)
        row->setSnapshot(item->snapshot);
    row->setFavicon(item->favicon);
    if (item->isMusic())
        row->setCCShowLrc();
    // The title comes after the badges because the room left for it depends on which of them show.
    row->setTitle(item->title);
}

// What a row shows: each label's and button's texts, tips, sheets,
// pictures and whether it shows.
QStringList shownBy(QWidget *row)
{
    // The strings follow the order in which the row's children are found, so two results are
    // comparable when both rows built their labels and buttons in the same order.
    QStringList shown;
    for (QLabel *label : row->findChildren<QLabel *>()) {
        // A label without a picture yields an empty image, hashed over zero bytes, so two such
        // labels compare equal.
        const QImage picture = label->pixmap(Qt::ReturnByValue).toImage();
        shown << QStringLiteral("%1=%2|%3|%4|%5|%6|%7")
                     .arg(label->objectName(), label->text(), label->toolTip(), label->styleSheet(),
                          label->property("formatIcon").toString())
                     .arg(label->isVisibleTo(row))
                     .arg(qHashBits(picture.constBits(), size_t(picture.sizeInBytes())));
    }
    for (QPushButton *button : row->findChildren<QPushButton *>()) {
        const QImage icon = button->icon().pixmap(40, 40).toImage();
        shown << QStringLiteral("%1=%2|%3|%4")
                     .arg(button->objectName(), button->styleSheet())
                     .arg(button->isVisibleTo(row))
                     .arg(qHashBits(icon.constBits(), size_t(icon.sizeInBytes())));
    }
    return shown;
}
} // namespace

// Qt Test runs each private slot as a test, repeated for every row of the slot with the same name
// plus _data. Tests build their own row widgets, so little carries over between them; the
// analytics log does, which is why missingFileStopsPlay counts from a value taken beforehand.
class TestDownloadedOperateWd : public QObject
{
    Q_OBJECT

private slots:
    // When initTestCase fails, Qt Test runs none of the test functions, so a skin that does not
    // load is reported once and not as a string of picture mismatches.
    void initTestCase() { QVERIFY(InitSkin()); }

    // The index counts from zero and the label from one, padded to at least two digits: 8 shows
    // "09", 9 shows "10", and 99 widens to "100".
    void setIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0") << 0 << "01";
        QTest::newRow("8") << 8 << "09";
        QTest::newRow("9") << 9 << "10";
        QTest::newRow("99") << 99 << "100";
    }

    void setIndex()
    {
        QFETCH(int, index);
        QFETCH(QString, shown);
        Row r;
        r.row->setIndex(index);
        QCOMPARE(child(r.row, "downloadedIndex")->text(), shown);
    }

    void duration_data()
    {
        QTest::addColumn<QString>("duration");
        QTest::addColumn<bool>("shown");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("zero") << "00:00" << false;
        QTest::newRow("short") << "03:15" << true;
        QTest::newRow("hours") << "1:02:03" << true;
    }

    void duration()
    {
        QFETCH(QString, duration);
        QFETCH(bool, shown);
        Row r;
        r.row->setDuration(duration);
        // The row is not shown in this test, so isVisible() would be false for every label.
        // isHidden() reads the label's own flag and tells the two cases apart.
        QCOMPARE(!child(r.row, "downloadedDuration")->isHidden(), shown);
    }

    void format_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("blueBadge");
        QTest::addColumn<bool>("photoPlay");
        QTest::newRow("mp3") << "mp3" << "MP3" << "audio.png" << true << false;
        QTest::newRow("jpg") << "jpg" << "JPG" << "image.png" << false << true;
        // The audio format m4a takes the video picture and no blue badge; among the formats listed
        // here mp3 alone gets the audio look.
        QTest::newRow("m4a") << "m4a" << "M4A" << "video.png" << false << false;
        QTest::newRow("mp4") << "Mp4" << "MP4" << "video.png" << false << false;
    }

    void format()
    {
        QFETCH(QString, format);
        QFETCH(QString, shown);
        QFETCH(QString, icon);
        QFETCH(bool, blueBadge);
        QFETCH(bool, photoPlay);
        Row r;
        // Shown in the list, as every row is: the list carries the rules of
        // its rows.
        r.owner.setItemWidget(r.item, r.row);
        auto *play = r.row->findChild<QPushButton *>(QStringLiteral("downloadedPlayBtn"));
        // Taken before setFormat as the reference for the last comparison, where a changed icon is
        // expected for the photo format and an unchanged one for the others.
        const QImage playIcon = play->icon().pixmap(40, 40).toImage();
        r.row->setFormat(format);
        QCOMPARE(child(r.row, "downloadedFormatLabel")->text(), shown);
        // The icon shows the picture, as a label styled with it shows it;
        // set before the row was first shown and after.
        QWidget host;
        auto *expected = new QLabel(&host);
        expected->setFixedSize(16, 16);
        expected->setStyleSheet(QStringLiteral("border-image: url(:/image/download_list_widget/%1);").arg(icon));
        const auto picture = [](QWidget *label) {
            // Images of different pixel formats do not compare equal, so both grabs are brought to
            // one format first.
            return label->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        const QImage wanted = picture(expected);
        QCOMPARE(picture(child(r.row, "label_4")), wanted);
        // The detour through another format makes the next call a real change. Setting the same
        // format twice could pass even if an icon were not updated once the row had been drawn.
        r.row->setFormat(QStringLiteral("other"));
        r.row->setFormat(format);
        QCOMPARE(picture(child(r.row, "label_4")), wanted);
        QCOMPARE(child(r.row, "downloadedQuality")->styleSheet().contains(QStringLiteral("rgba(55, 157, 241, 1)")),
                 blueBadge);
        QCOMPARE(play->icon().pixmap(40, 40).toImage() != playIcon, photoPlay);
    }

    // A row filled for one record and re-pointed at another (rebind, then
    // filled as a new row) shows what a new row filled for the other shows:
    // nothing of the record before stays (pictures, badges and their
    // colour, the photo play icon, the format icon, the id, the record).
    void reboundRowShowsWhatANewRowShows_data()
    {
        QTest::addColumn<QString>("formatBefore");
        QTest::addColumn<int>("kindBefore");
        QTest::addColumn<QString>("formatAfter");
        QTest::addColumn<int>("kindAfter");
        QTest::newRow("photo, then song") << "jpg" << int(FILE_PHOTO) << "mp3" << int(FILE_MUSIC);
        QTest::newRow("song, then video") << "mp3" << int(FILE_MUSIC) << "mp4" << int(FILE_VIDEO);
        // Kind and format stay the same here, so nothing about them changes that could prompt a
        // reset; anything left over must come from the record itself.
        QTest::newRow("song, then song") << "mp3" << int(FILE_MUSIC) << "mp3" << int(FILE_MUSIC);
        QTest::newRow("video, then photo") << "mp4" << int(FILE_VIDEO) << "jpg" << int(FILE_PHOTO);
    }

    void reboundRowShowsWhatANewRowShows()
    {
        QFETCH(QString, formatBefore);
        QFETCH(int, kindBefore);
        QFETCH(QString, formatAfter);
        QFETCH(int, kindAfter);
        QTemporaryDir dir;
        // A picture of its own for the record before (its thumbnail, and
        // its favicon from the cache), none for the other.
        const QString picture = dir.filePath(QStringLiteral("before.png"));
        QImage image(60, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        const LibraryItemPtr before = record(7, formatBefore, kindBefore, picture);
        QVERIFY(QDir().mkpath(QFileInfo(StoragePath::urlSnapshotPath(before->favicon)).absolutePath()));
        // The cached favicon is named with an .ico ending, from which QImage would pick the file
        // format, so PNG is given outright. The folder is made first because save() does not
        // create it.
        QVERIFY(image.save(StoragePath::urlSnapshotPath(before->favicon) + QStringLiteral(".ico"), "PNG"));
        // Ids 7 and 12 are opposites. The first has a short title, a duration, subtitles and a
        // picture and is not new; the second has a long title, "00:00", no subtitles and no
        // picture and is new. A field that rebind and the new fill both miss therefore shows up as
        // a difference.
        const LibraryItemPtr after = record(12, formatAfter, kindAfter, QString());

        // Filled, then placed in the list, as the lists make rows.
        Row rebound;
        fill(rebound.row, before);
        rebound.owner.setItemWidget(rebound.item, rebound.row);
        const QStringList shownBefore = shownBy(rebound.row);
        rebound.row->rebind(after->fileId, rebound.item);
        fill(rebound.row, after);

        Row fresh;
        fill(fresh.row, after);
        fresh.owner.setItemWidget(fresh.item, fresh.row);

        QCOMPARE(shownBy(rebound.row), shownBy(fresh.row));
        // Guards the comparison above: if shownBy saw no difference between the two records, equal
        // results would prove nothing.
        QVERIFY(shownBy(rebound.row) != shownBefore);
        QCOMPARE(rebound.row->fileId(), 12);
        QCOMPARE(rebound.row->libraryItem(), after);
        QCOMPARE(rebound.row->fileType(), kindAfter);
        QCOMPARE(rebound.row->listItem(), rebound.item);
        // Its actions carry the new id.
        QSignalSpy removals(rebound.row, &DownloadedOperateWd::sRemoveItem);
        rebound.row->onDelete();
        QCOMPARE(removals.size(), 1);
        QCOMPARE(removals.first().first().toInt(), 12);
    }

    void titleFitsTheFreeWidth_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("quality");
        QTest::addColumn<bool>("cc");
        QTest::newRow("empty") << 0 << false << false;
        QTest::newRow("fits") << 8 << true << true;
        QTest::newRow("long") << 150 << false << false;
        QTest::newRow("long, quality badge") << 150 << true << false;
        QTest::newRow("long, both badges") << 150 << true << true;
        QTest::newRow("10,000 characters") << 10000 << false << true;
    }

    void titleFitsTheFreeWidth()
    {
        QFETCH(int, length);
        QFETCH(bool, quality);
        QFETCH(bool, cc);
        Row r;
        const QString title = QString(length, QLatin1Char('m'));
        r.row->showQuality(quality);
        r.row->showCC(cc);
        r.row->setTitle(title);
        auto *label = child(r.row, "downloadedTitle");
        const QFontMetrics metrics(label->font());
        // Not yet in the list: the owner's width counts.
        int free = r.owner.width() - 365;
        if (quality)
            free -= child(r.row, "downloadedQuality")->width() + 11;
        if (cc)
            free -= child(r.row, "downloadedSubtitle")->width() + 11;
        // Worked through without badges: 635 pixels are free, and a wider title is cut to 615, the
        // extra 20 being taken off just when it is elided. Each badge that shows first takes its
        // own width plus 11.
        const QString expected =
            metrics.horizontalAdvance(title) > free ? metrics.elidedText(title, Qt::ElideRight, free - 20) : title;
        QCOMPARE(label->text(), expected);
        QVERIFY(label->toolTip().contains(title));
        // Widening the owner fits it again on the next resize.
        r.owner.show();
        r.owner.resize(5000, 400);
        // One pixel wider than the 936 set in Row, because a resize to the same size sends no
        // resize event and the title would not be fitted again.
        r.row->resize(937, 96);
        QCoreApplication::processEvents();
        // At 5000 pixels the 150 characters fit whole even beside both badges. The short titles
        // were whole before, and 10,000 characters are still too wide.
        if (length == 150)
            QCOMPARE(label->text(), title);
    }

    void menuEntriesByFileType_data()
    {
        QTest::addColumn<int>("fileType");
        QTest::addColumn<bool>("play");
        QTest::addColumn<bool>("playlist");
        QTest::newRow("music") << int(FILE_MUSIC) << true << true;
        QTest::newRow("video") << int(FILE_VIDEO) << true << false;
        QTest::newRow("image") << int(FILE_PHOTO) << false << false;
        // A row whose type was not set offers the same entries as a video: play, but no playlist.
        QTest::newRow("unset") << 0 << true << false;
    }

    void menuEntriesByFileType()
    {
        QFETCH(int, fileType);
        QFETCH(bool, play);
        QFETCH(bool, playlist);
        Row r;
        r.row->setFileType(fileType);
        DownloadedMenu *menu = r.openMenu();
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        auto entry = [menu](const char *name) {
            return !menu->findChild<QPushButton *>(QString::fromLatin1(name))->isHidden();
        };
        QCOMPARE(entry("downloadedMenuPlayBtn"), play);
        QCOMPARE(entry("downloadedMenuAddPlaylistBtn"), playlist);
        // No promotion entries for this brand.
        QVERIFY(!entry("downloadedMenuID3Btn"));
        QVERIFY(!entry("downloadedMenuCopyLrcBtn"));
        QVERIFY(entry("downloadedMenuDeleteBtn"));
        // The height is the same for each file type, although the number of entries that show
        // differs.
        QCOMPARE(menu->frameGeometry().height(), 260);
    }

    void missingFileStopsPlay()
    {
        Row r;
        LibraryItemPtr item(new LibraryItem);
        item->fileId = 5;
        item->filePath = QStringLiteral("/nonexistent/gone.mp3");
        r.row->setLibraryItemPtr(item);
        QSignalSpy plays(r.row, &DownloadedOperateWd::sPlayItem);
        QSignalSpy locations(r.row, &DownloadedOperateWd::sOpenFileLocation);
        TestSupport::ModalAnswerer answerer;
        // The log is shared by the whole test program, so the test looks for one event more than
        // before and not for a fixed total.
        const int before = analyticsEvents().count(QStringLiteral("file_play_click"));
        r.row->findChild<QPushButton *>(QStringLiteral("downloadedPlayBtn"))->click();
        QCOMPARE(plays.count(), 0);
        QCOMPARE(answerer.seen, QStringList(QStringLiteral("AutoCloseFailedBox")));
        QCOMPARE(answerer.texts.value(0).contains(QStringLiteral("File does not exist")), true);
        QTRY_COMPARE(analyticsEvents().count(QStringLiteral("file_play_click")), before + 1);
        // Opening the folder goes through the same file test: no signal is sent and a second box
        // appears, which makes two seen in all.
        r.row->onFileLocation();
        QCOMPARE(locations.count(), 0);
        QCOMPARE(answerer.seen.size(), 2);
    }

    void presentFilePlays()
    {
        QTemporaryDir dir;
        Row r;
        LibraryItemPtr item(new LibraryItem);
        item->fileId = 5;
        item->filePath = dir.filePath(QStringLiteral("song.mp3"));
        // An empty file is enough, since the row looks at whether the file exists and not at what
        // it holds.
        QFile file(item->filePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        r.row->setLibraryItemPtr(item);
        r.row->setIsNew(true);
        QSignalSpy plays(r.row, &DownloadedOperateWd::sPlayItem);
        QTest::mouseDClick(r.row, Qt::LeftButton);
        QCOMPARE(plays.count(), 1);
        QCOMPARE(plays.first().first().toInt(), 5);
        // The row selects its item through the pointer it was constructed with; it was not set as
        // the item's widget here.
        QCOMPARE(r.owner.currentItem(), r.item);
        QCOMPARE(child(r.row, "downloadedIndex")->styleSheet(), QString());
    }

    void menuActionsCarryTheFileId_data()
    {
        QTest::addColumn<QString>("entry");
        // The signal is carried as text because SIGNAL() makes a string. Its signature is matched
        // at run time, so a misspelt one still compiles and shows up as a spy that counts nothing.
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("delete") << "downloadedMenuDeleteBtn" << QByteArray(SIGNAL(sRemoveItem(int)));
        QTest::newRow("copy link") << "downloadedMenuCopyLinkBtn" << QByteArray(SIGNAL(sCopyLink(int)));
        QTest::newRow("open link") << "downloadedMenuOpenLinkBtn" << QByteArray(SIGNAL(sOpenLinkInBrowser(int)));
    }

    // No question and no file test: the signal comes at once.
    void menuActionsCarryTheFileId()
    {
        QFETCH(QString, entry);
        QFETCH(QByteArray, signal);
        Row r;
        QSignalSpy spy(r.row, signal.constData());
        r.openMenu()->findChild<QPushButton *>(entry)->click();
        QCOMPARE(spy.count(), 1);
        // No record was given to this row, so the 5 comes from its constructor.
        QCOMPARE(spy.first().first().toInt(), 5);
    }

    void pressAndContextMenuClearTheNewMark()
    {
        Row r;
        r.row->setIsNew(true);
        QVERIFY(child(r.row, "downloadedIndex")->styleSheet().contains(QStringLiteral("rgba(28, 141, 252, 1)")));
        QSignalSpy clicked(r.row, &DownloadedOperateWd::sClickedItem);
        QSignalSpy rightClicked(r.row, &DownloadedOperateWd::sRightClickedItem);
        QTest::mousePress(r.row, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(child(r.row, "downloadedIndex")->styleSheet(), QString());
        // The press has already cleared the mark. It is set again so that the empty sheet checked
        // below can be put down to the context menu event.
        r.row->setIsNew(true);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), r.row->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(r.row, &event);
        QCOMPARE(rightClicked.count(), 1);
        QCOMPARE(child(r.row, "downloadedIndex")->styleSheet(), QString());
        QVERIFY(r.row->findChild<DownloadedMenu *>());
        // Every opening appends the selection rule once more.
        QTRY_COMPARE(r.owner.styleSheet().count(QStringLiteral("QListWidget::item:selected")), 1);
        r.openMenu();
        QTRY_COMPARE(r.owner.styleSheet().count(QStringLiteral("QListWidget::item:selected")), 2);
    }

    void hoverShowsTheButtons()
    {
        Row r;
        auto *more = r.row->findChild<QPushButton *>(QStringLiteral("downloadedMoreBtn"));
        QVERIFY(more->isHidden());
        QEvent enter(QEvent::Enter);
        // Enter and leave are sent by hand, so the result does not depend on where the real
        // pointer is.
        QApplication::sendEvent(r.row, &enter);
        QVERIFY(!more->isHidden());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(r.row, &leave);
        QVERIFY(more->isHidden());
        QVERIFY(r.row->findChild<QPushButton *>(QStringLiteral("addBtn"))->isHidden());
    }

    // The side buttons and the badges look as their style says, whether
    // the row sits in its list (which carries the rows' rules) or alone; a
    // location button given its own picture shows that one alone.
    void sideButtonsAndBadgesShowTheirStyle_data()
    {
        QTest::addColumn<bool>("inList");
        QTest::newRow("in its list") << true;
        QTest::newRow("alone") << false;
    }

    void sideButtonsAndBadgesShowTheirStyle()
    {
        QFETCH(bool, inList);
        Row r;
        QWidget alone;
        DownloadedOperateWd *row = r.row;
        if (inList) {
            r.owner.setItemWidget(r.item, r.row);
        } else {
            // No list and no item: the row has a plain widget as parent, so rules that a list
            // would carry cannot help its look.
            row = new DownloadedOperateWd(6, nullptr, &alone);
            row->resize(936, 96);
        }
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(row, &enter);
        row->showQuality(true);
        row->setQuality(QStringLiteral("720P"));

        const auto picture = [](QWidget *widget) {
            return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        // The same widgets styled by sheets of their own.
        QWidget host;
        // The host takes ownership of each reference widget, which frees them at the end of the
        // test. The size is copied from the real widget because the grabs are compared pixel by
        // pixel.
        const auto styled = [&host](QWidget *widget, const QString &sheet, const QSize &size) {
            widget->setParent(&host);
            widget->setFixedSize(size);
            widget->setStyleSheet(sheet);
            return widget;
        };
        const QString folder = QStringLiteral(":/image/download_list_widget/");
        const QList<QPair<const char *, QString>> buttons = {
            {"downloadedLocationBtn", QStringLiteral("open_folder_n.png")},
            {"downloadedMoreBtn", QStringLiteral("more_n.png")},
        };
        for (const auto &button : buttons) {
            QWidget *shown = row->findChild<QPushButton *>(QLatin1String(button.first));
            QWidget *expected = styled(new QPushButton, QStringLiteral("QPushButton { border: 0; image: url(%1%2); }")
                                                            .arg(folder, button.second),
                                       shown->size());
            QCOMPARE(picture(shown), picture(expected));
        }
        QLabel *quality = child(row, "downloadedQuality");
        auto *expectedQuality = new QLabel(QStringLiteral("720P"));
        // The centring is set in code because the reference sheet below does not cover it; without
        // it the text would sit at the left and the pictures would differ.
        expectedQuality->setAlignment(Qt::AlignCenter);
        styled(expectedQuality,
               QStringLiteral("color: white; font-size: 12px; background: rgba(246,72,72,1); border-radius: 4px; "
                              "padding: 0 8px;"),
               quality->size());
        QCOMPARE(picture(quality), picture(expectedQuality));

        auto *location = row->findChild<QPushButton *>(QStringLiteral("downloadedLocationBtn"));
        // Gives the location button a sheet of its own. The picture is then compared with a button
        // that has that sheet alone, so any image still drawn from the list's or the row's rules
        // would show as a difference.
        row->refreshOperateBtn(QStringLiteral("downloaded_play.png"));
        const QString own = QStringLiteral("QPushButton { image: url(:/image/downloaded_play.png); background: "
                                           "transparent; }QPushButton:hover { padding: -1px 0px 1px 0px; }"
                                           "QPushButton:pressed { padding: 1px 0px -1px 0px; }");
        QCOMPARE(location->styleSheet(), own);
        QCOMPARE(picture(location), picture(styled(new QPushButton, own, location->size())));
    }

    // The deferred highlight never reaches a row that went.
    void highlightAfterTheRowWent()
    {
        QListWidget owner;
        auto *row = new DownloadedOperateWd(3, nullptr, &owner);
        row->onMenu(QPoint(10, 10));
        // Deleted before control returns to the event loop, while the highlight that onMenu put
        // off is still waiting. The wait below lets it come due, and the list's sheet must stay
        // empty.
        delete row;
        QTest::qWait(40);
        QCOMPARE(owner.styleSheet(), QString());
    }
};

// A class with Q_OBJECT defined in a .cpp file needs its generated .moc file included after the
// class, as on the line below, or the program does not link.
SONGVANE_TEST_MAIN(TestDownloadedOperateWd)
#include "tst_downloadedoperatewd.moc"
