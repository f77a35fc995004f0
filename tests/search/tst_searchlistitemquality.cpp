// The quality lines of a parse panel: what a line shows and downloads for
// each media type, format and quality, its badge, and the check marks of
// the lines of one exclusive group; the Audio and Video column headers.
#include "core/InitSkin.h"
#include "search/items/SearchListItemAudioWd.h"
#include "search/items/SearchListItemQualityWd.h"
#include "search/items/SearchListItemVideoWd.h"
#include "tests/support/TestEnvironment.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>

namespace {

// Searches the whole widget tree below the line by object name. An unknown name gives a null
// pointer, which the callers use without a check, so the names must match the form.
QLabel *label(const QWidget *line, const char *name)
{
    return line->findChild<QLabel *>(QLatin1String(name));
}

// The picture a label shows, compared as the resource loaded the same way.
bool shows(const QLabel *label, const QString &resource)
{
    // A label without a picture matches only an empty resource name. Otherwise both sides are
    // compared as images, pixel by pixel, because QPixmap has no equality operator.
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    if (shown.isNull())
        return resource.isEmpty();
    return !resource.isEmpty() && shown.toImage() == QPixmap(resource).toImage();
}

} // namespace

class TestSearchListItemQuality : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs none of the tests if this function fails, so a missing skin shows up as one
    // error instead of many wrong pictures.
    void initTestCase() { QVERIFY(InitSkin()); }

    // Two formats are expected per row: formatLabel is what the user reads, downloadFormat what
    // getFormat() returns. They differ on purpose, and which one deviates depends on the media
    // type. An empty badge means that the badge label shows no picture.
    void line_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("hd");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("formatLabel");
        QTest::addColumn<QString>("downloadFormat");
        QTest::addColumn<QString>("qualityLabel");
        QTest::addColumn<QString>("badge");

        const QString none;
        // The stream format is shown as MP3 while getFormat() keeps m3u8. The next row is the
        // reverse: webm is shown as it is, but mp3 is returned.
        QTest::newRow("audio m3u8") << 1 << false << "128K" << "m3u8" << "MP3" << "m3u8" << "128k" << none;
        QTest::newRow("audio webm") << 1 << false << "160k" << "webm" << "WEBM" << "mp3" << "160k" << none;
        QTest::newRow("audio m4a") << 1 << false << "128k" << "m4a" << "M4A" << "m4a" << "128k" << none;
        QTest::newRow("audio mpd") << 1 << false << "128k" << "mpd" << "MPD" << "mpd" << "128k" << none;
        QTest::newRow("audio hd") << 1 << true << "320k" << "mp3" << "MP3" << "mp3" << "320k"
                                  << SearchListItemQualityWd::badgePicture("HQ");
        // For video both stream formats are shown as MP4, while the audio row with mpd keeps its
        // own name.
        QTest::newRow("video mpd") << 2 << false << "720p" << "mpd" << "MP4" << "mpd" << "720p" << none;
        QTest::newRow("video m3u8") << 2 << false << "720p" << "m3u8" << "MP4" << "m3u8" << "720p" << none;
        QTest::newRow("video webm") << 2 << false << "480p" << "webm" << "WEBM" << "webm" << "480p" << none;
        // The 2K badge follows from the quality text alone, in capitals too, although hd is false.
        QTest::newRow("1440P, not hd") << 2 << false << "1440P" << "mp4" << "MP4" << "mp4" << "1440p"
                                       << SearchListItemQualityWd::badgePicture("2K");
        QTest::newRow("2160p, hd") << 2 << true << "2160p" << "mp4" << "MP4" << "mp4" << "2160p"
                                   << SearchListItemQualityWd::badgePicture("4K");
        // For 1080p the badge depends on the hd flag, as the next row shows with the flag off.
        QTest::newRow("1080p, hd") << 2 << true << "1080p" << "mp4" << "MP4" << "mp4" << "1080p"
                                   << SearchListItemQualityWd::badgePicture("HD");
        QTest::newRow("1080p, not hd") << 2 << false << "1080p" << "mp4" << "MP4" << "mp4" << "1080p" << none;
        // Type 4 shows no badge even with hd set, and its quality text is put in small letters
        // like the others.
        QTest::newRow("image jpg, hd") << 4 << true << "HD" << "jpg" << "JPG" << "jpg" << "hd" << none;
    }

    void line()
    {
        QFETCH(int, type);
        QFETCH(bool, hd);
        QFETCH(QString, quality);
        QFETCH(QString, format);
        QFETCH(QString, formatLabel);
        QFETCH(QString, downloadFormat);
        QFETCH(QString, qualityLabel);
        QFETCH(QString, badge);

        SearchListItemQualityWd line;
        // The format has to be set before the type: the label is worked out from the format held
        // when setTypeAndQuality() runs, and setFormat() alone leaves the label as it was.
        line.setFormat(format);
        line.setTypeAndQuality(type, hd, quality);
        line.setFileSize(QStringLiteral("12.5m"));

        QCOMPARE(line.type, type);
        QCOMPARE(line.quality, qualityLabel);
        QCOMPARE(label(&line, "qualityLabel")->text(), qualityLabel);
        QCOMPARE(label(&line, "formatLabel")->text(), formatLabel);
        QCOMPARE(line.getFormat(), downloadFormat);
        QCOMPARE(label(&line, "sizeLabel")->text(), QStringLiteral("12.5M"));
        QVERIFY(shows(label(&line, "hqLabel"), badge));
        // These three questions look at the format that was set, not at the label. An audio line
        // with m3u8 reads MP3 and still answers true to the first.
        QCOMPARE(line.isM3u8Format(), format == QLatin1String("m3u8"));
        QCOMPARE(line.isMpdFormat(), format == QLatin1String("mpd"));
        QCOMPARE(line.isM4aFormat(), format == QLatin1String("m4a"));
    }

    // A type outside 1, 2 and 4 keeps the line's type, badge and format
    // label; the quality label follows.
    void unknownTypeKeepsTheLine()
    {
        SearchListItemQualityWd line;
        line.setFormat(QStringLiteral("mp4"));
        line.setTypeAndQuality(2, true, QStringLiteral("720p"));
        // Changes what getFormat() returns but not the shown label. The call with type 3 does not
        // refresh the label either, so the line reads MP4 and returns webm, while 360P still
        // arrives as 360p.
        line.setFormat(QStringLiteral("webm"));
        line.setTypeAndQuality(3, false, QStringLiteral("360P"));
        QCOMPARE(line.type, 2);
        QCOMPARE(label(&line, "formatLabel")->text(), QStringLiteral("MP4"));
        QVERIFY(shows(label(&line, "hqLabel"), SearchListItemQualityWd::badgePicture("HD")));
        QCOMPARE(label(&line, "qualityLabel")->text(), QStringLiteral("360p"));
        QCOMPARE(line.getFormat(), QStringLiteral("webm"));
    }

    // A new line must have its fixed size, no badge and the empty circle. The size text is put in
    // capitals, which leaves the placeholder "--" unchanged.
    void valuesAndPlaceholders()
    {
        SearchListItemQualityWd line;
        QCOMPARE(line.height(), 30);
        QCOMPARE(line.minimumWidth(), 250);
        QVERIFY(shows(label(&line, "hqLabel"), QString()));
        QVERIFY(shows(label(&line, "checkLabel"), QStringLiteral(":/image/checkable@2x.png")));
        line.setFileSize(QStringLiteral("--"));
        QCOMPARE(label(&line, "sizeLabel")->text(), QStringLiteral("--"));
        line.setUrl(QStringLiteral("https://media.example.org/v.mp4"));
        line.setOrginAudioUrl(QStringLiteral("https://media.example.org/a.m4a"));
        QCOMPARE(line.getUrl(), QStringLiteral("https://media.example.org/v.mp4"));
        QCOMPARE(line.getOrginAudioUrl(), QStringLiteral("https://media.example.org/a.m4a"));
        // A button that is not checkable could not hold a mark in the owner's exclusive group.
        QVERIFY(line.getButton()->isCheckable());
    }

    // In the owner's exclusive group, checking B returns A's mark to the
    // empty circle and gives B the brand's check mark.
    void exclusiveGroupMarks()
    {
        // Declared before the two lines, so they are destroyed first and the panel never tries to
        // delete children that live on the stack.
        QWidget panel;
        QButtonGroup group;
        group.setExclusive(true);
        SearchListItemQualityWd a(&panel);
        SearchListItemQualityWd b(&panel);
        group.addButton(a.getButton());
        group.addButton(b.getButton());

        // The first mark is set from code and the second by a mouse click below; both ways must
        // update the pictures, including that of the button the group unchecks.
        a.getButton()->setChecked(true);
        QVERIFY(shows(label(&a, "checkLabel"), QStringLiteral(":/image/checked@2x_songvane.png")));
        QVERIFY(shows(label(&b, "checkLabel"), QStringLiteral(":/image/checkable@2x.png")));

        QTest::mouseClick(b.getButton(), Qt::LeftButton);
        QVERIFY(b.getButton()->isChecked());
        QVERIFY(!a.getButton()->isChecked());
        QVERIFY(shows(label(&a, "checkLabel"), QStringLiteral(":/image/checkable@2x.png")));
        QVERIFY(shows(label(&b, "checkLabel"), QStringLiteral(":/image/checked@2x_songvane.png")));
    }

    // Every picture a line or a header names is in the resources.
    void picturesExist()
    {
        // A wrong resource name gives a null pixmap without an error, so the names are loaded here
        // one by one and the failing badge is named in the message.
        for (const char *badge : {"HQ", "HD", "2K", "4K"})
            QVERIFY2(!QPixmap(SearchListItemQualityWd::badgePicture(badge)).isNull(), badge);
        QVERIFY(!QPixmap(SearchListItemQualityWd::checkedMark()).isNull());
        QVERIFY(!QPixmap(SearchListItemQualityWd::uncheckedMark()).isNull());
        SearchListItemAudioWd audio;
        SearchListItemVideoWd video;
        QVERIFY(shows(label(&audio, "label"), QStringLiteral(":/image/search_item_audio@2x.png")));
        QVERIFY(shows(label(&video, "label"), QStringLiteral(":/image/search_item_video@2x.png")));
        QCOMPARE(label(&audio, "label_2")->text(), QStringLiteral("Audio"));
        QCOMPARE(label(&video, "label_2")->text(), QStringLiteral("Video"));
        QCOMPARE(audio.height(), 30);
        QCOMPARE(video.height(), 30);
    }
};

SONGVANE_TEST_MAIN(TestSearchListItemQuality)
#include "tst_searchlistitemquality.moc"
