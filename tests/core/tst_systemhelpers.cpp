/*
 * Tests the free helper functions for disk space, JSON, fonts, pictures, colours, text layout and
 * two kinds of network request. Most run from tables of input and expected result. The network
 * tests talk to a local TestHttpServer: initTestCase() points the endpoints at it, and each test
 * sets up a route before it calls the helper. Output arguments are often filled in beforehand, to
 * tell "left alone" from "set to empty". The time limits outlive the test that sets them, so a
 * test that depends on one sets it first.
 */
#include "core/Endpoints.h"
#include "core/LinkTranslatorManage.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "tests/core/TestFiles.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QBuffer>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QSysInfo>
#include <QtConcurrent>

namespace {

QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    // The buffer writes straight into `bytes`, which has to outlive it. The result is a real PNG
    // file in memory.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A response that never comes, so only the caller's own time limit can end the request.
HttpResponse silence()
{
    HttpResponse response;
    response.neverAnswer = true;
    return response;
}

// The thumbnail folder of the data folder.
QString snapshotFolder()
{
    // Only puts the path together and does not make the folder, so a listing of it may be that of
    // a missing folder, which is empty.
    return StoragePath::defaultAppDataPath() + QStringLiteral(".10c5d0172/5a869/58bb80/snapshot/");
}

} // namespace

Q_DECLARE_METATYPE(HttpResponse)

class TestSystemHelpers : public QObject
{
    Q_OBJECT

private:
    // A member, because the endpoints keep pointing at this server for the whole run.
    TestHttpServer m_server;

private slots:
    void initTestCase()
    {
        // Own thread: the city lookup blocks the thread that calls it.
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
    }

    void freeSpaceThreshold_data()
    {
        QTest::addColumn<qint64>("available");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("enough");
        // The limit itself is enough: 100 of 1000 is exactly a tenth.
        QTest::newRow("exactly 10 %") << qint64(100) << qint64(1000) << true;
        QTest::newRow("9.99 %") << qint64(999) << qint64(10000) << false;
        // One byte short of a tenth of 1000000000000. Rounding to whole percent would let it pass,
        // and the figures do not fit in 32 bits.
        QTest::newRow("large volume just under") << qint64(99999999999) << qint64(1000000000000) << false;
        QTest::newRow("full") << qint64(0) << qint64(1000) << false;
        QTest::newRow("empty") << qint64(1000) << qint64(1000) << true;
        // A total of 0 means the size is not known, and that must not hold a download back.
        QTest::newRow("unknown size") << qint64(0) << qint64(0) << true;
    }
    void freeSpaceThreshold()
    {
        QFETCH(qint64, available);
        QFETCH(qint64, total);
        QFETCH(bool, enough);
        QCOMPARE(isFreeSpaceEnough(available, total), enough);
    }

    void freeSpaceOfARealFolder()
    {
        QVERIFY(check_disk_has_free_space(QString()));
        const QString file = QDir::homePath() + QStringLiteral("/Downloads/song.mp3");
        const QStorageInfo storage(QDir::homePath());
        // The result depends on the machine's disk, so it is compared with the same rule applied
        // to the volume of the home folder and not with a fixed value.
        QCOMPARE(check_disk_has_free_space(file), isFreeSpaceEnough(storage.bytesAvailable(), storage.bytesTotal()));
        // A folder that does not exist has no volume to examine: it never
        // holds a download back, however full the disk is.
        QVERIFY(check_disk_has_free_space(QStringLiteral("/no/such/folder/file.mp4")));
    }

    // The seam answers for every folder, the empty one too, until it is
    // taken away; then the volume's figures count again.
    void freeSpaceSeam()
    {
        const QString file = QDir::homePath() + QStringLiteral("/Downloads/song.mp3");
        const bool real = check_disk_has_free_space(file);
        QStringList asked;
        // The check answers the opposite of the real result, so an answer taken from the volume
        // would be noticed. It refers to local variables and has to be taken away before this
        // function ends.
        set_free_space_check([&](const QString &path) {
            asked << path;
            return !real;
        });
        QCOMPARE(check_disk_has_free_space(file), !real);
        QCOMPARE(check_disk_has_free_space(QString()), !real);
        set_free_space_check({});
        QCOMPARE(check_disk_has_free_space(file), real);
        // Two entries only: the call made after the check was taken away did not reach it. The
        // extra parentheses keep the commas in the braces from splitting the macro's arguments.
        QCOMPARE(asked, (QStringList{file, QString()}));
    }

    void systemVersion()
    {
        QVERIFY(os_version().startsWith(QSysInfo::prettyProductName()));
        QVERIFY(os_version().endsWith(QSysInfo::currentCpuArchitecture()));
#ifndef Q_OS_MACOS
        // Outside macOS there is no such version number and the result is empty; on macOS it has
        // three numbers.
        QCOMPARE(get_os_version(), QString());
#else
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(get_os_version()).hasMatch());
#endif
    }

    void quality_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("shown");
        QTest::newRow("video 1080") << 2 << 1080 << true;
        QTest::newRow("video 4320") << 2 << 4320 << true;
        QTest::newRow("video 320") << 2 << 320 << false;
        // Kind 3 is music (1) and video (2) together, and the value is then judged as a video's.
        QTest::newRow("video wins over music") << 3 << 128 << false;
        QTest::newRow("music 196") << 1 << 196 << true;
        QTest::newRow("music 192") << 1 << 192 << true;
        // Music does not follow a simple minimum: 192 and 196 are shown, the higher 256 is not.
        QTest::newRow("music 256") << 1 << 256 << false;
        QTest::newRow("neither") << 4 << 720 << false;
    }
    void quality()
    {
        QFETCH(int, kind);
        QFETCH(int, value);
        QFETCH(bool, shown);
        QCOMPARE(is_show_quality(kind, value), shown);
    }

    void parseJson_data()
    {
        QTest::addColumn<QString>("text");
        // 0 means parsed and -1 means refused. Each text is given to both functions, so a text
        // that suits one has to be refused by the other.
        QTest::addColumn<int>("objectResult");
        QTest::addColumn<int>("arrayResult");
        QTest::addColumn<int>("size");   // members or elements of what was parsed
        QTest::newRow("object") << R"({"a":1,"b":"x"})" << 0 << -1 << 2;
        QTest::newRow("empty object") << "{}" << 0 << -1 << 0;
        QTest::newRow("array") << "[1,2,3]" << -1 << 0 << 3;
        // The text ends at the first NUL character. What is left, {"a":1}, is valid and has one
        // member.
        QTest::newRow("cut at nul") << QStringLiteral("{\"a\":1}") + QChar(0) + QStringLiteral("garbage") << 0 << -1 << 1;
        QTest::newRow("broken") << R"({"a":)" << -1 << -1 << 0;
        QTest::newRow("empty") << "" << -1 << -1 << 0;
        // A number is valid JSON in newer standards, but it is neither an object nor an array, so
        // both functions refuse it.
        QTest::newRow("number") << "42" << -1 << -1 << 0;
    }
    void parseJson()
    {
        QFETCH(QString, text);
        QFETCH(int, objectResult);
        QFETCH(int, arrayResult);
        QFETCH(int, size);

        // A target that already holds something shows that a refused text leaves it as it was, and
        // does not empty it.
        const QJsonObject untouchedObject{{QStringLiteral("keep"), true}};
        QJsonObject object = untouchedObject;
        QCOMPARE(parse_json(text, &object), objectResult);
        if (objectResult == 0)
            QCOMPARE(object.size(), size);
        else
            QCOMPARE(object, untouchedObject);

        const QJsonArray untouchedArray{QStringLiteral("keep")};
        QJsonArray array = untouchedArray;
        QCOMPARE(parse_json_array(text, &array), arrayResult);
        if (arrayResult == 0)
            QCOMPARE(array.size(), size);
        else
            QCOMPARE(array, untouchedArray);
    }

    void fontRegistration()
    {
        QCOMPARE(loadFontFamilyFromFiles(QStringLiteral(":/font/Poppins-Regular.ttf")), QStringLiteral("Poppins"));
        // The family may be reported with its style, as in "Open Sans Light", depending on the
        // platform's font database. Only the nine characters of "Open Sans" are compared.
        QCOMPARE(loadFontFamilyFromFiles(QStringLiteral(":/font/OpenSans-Light.ttf")).left(9), QStringLiteral("Open Sans"));
        QCOMPARE(loadFontFamilyFromFiles(QStringLiteral(":/font/Missing.ttf")), QString());
        // Readable, but not a font.
        QCOMPARE(loadFontFamilyFromFiles(QStringLiteral(":/ts/en.qm")), QString());
    }

    void roundedCorners()
    {
        QPixmap source(40, 30);
        source.fill(Qt::blue);
        // Pixels can be read from a QImage only, hence the conversion. With a radius of 10 the
        // outermost corner pixels, (0, 0) and (39, 29), lie outside the curve and have to be
        // transparent.
        const QImage rounded = rounded_pixmap(source, 10).toImage();
        QCOMPARE(rounded.size(), QSize(40, 30));
        QCOMPARE(qAlpha(rounded.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(rounded.pixel(39, 29)), 0);
        QCOMPARE(rounded.pixelColor(20, 15), QColor(Qt::blue));
        QCOMPARE(rounded.pixelColor(20, 0), QColor(Qt::blue));   // edges away from the corners stay
    }

    void letterboxes_data()
    {
        const QColor red(Qt::red);
        const QColor ground(QStringLiteral("#F7F7F7"));
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("shown"); // the picture's columns on the canvas
        QTest::addColumn<int>("left");     // the first of them
        QTest::addColumn<int>("width");    // how many
        // The picture is scaled to the canvas's height and centred: 200 x 100 becomes 140 x 70,
        // and (124 - 140) / 2 = -8, so 8 columns are cut off at each side.
        QTest::newRow("wide, cut at both sides") << QSize(124, 70) << QSize(200, 100) << red << red << -8 << 140;
        // 50 x 100 becomes 35 x 70. (124 - 35) / 2 = 44.5 is cut to 44, which leaves bars of 44
        // and 45 columns.
        QTest::newRow("narrow, between bars") << QSize(124, 70) << QSize(50, 100) << red << red << 44 << 35;
        QTest::newRow("as large as the canvas") << QSize(124, 70) << QSize(124, 70) << red << red << 0 << 124;
        // 360 * 90 / 640 = 50.625 is cut to 50 columns, and (160 - 50) / 2 = 55.
        QTest::newRow("portrait") << QSize(160, 90) << QSize(360, 640) << red << red << 55 << 50;
        QTest::newRow("small, scaled up") << QSize(160, 90) << QSize(45, 45) << red << red << 35 << 90;
        QTest::newRow("already the canvas's height") << QSize(160, 90) << QSize(1600, 90) << red << red << -720 << 1600;
        // 1 * 90 / 100000 is cut to 0 columns. The result is still a canvas, but one that shows
        // nothing except the ground.
        QTest::newRow("narrower than a pixel") << QSize(160, 90) << QSize(1, 100000) << red << ground << 80 << 0;
        QTest::newRow("transparent, on the ground") << QSize(160, 90) << QSize(90, 90) << QColor(Qt::transparent)
                                                    << ground << 35 << 90;
    }

    void letterboxes()
    {
        QFETCH(QSize, canvas);
        QFETCH(QSize, picture);
        QFETCH(QColor, colour);
        QFETCH(QColor, shown);
        QFETCH(int, left);
        QFETCH(int, width);
        QImage source(picture, QImage::Format_ARGB32);
        source.fill(colour);
        const QImage box = letterboxed_image(source, canvas);
        QCOMPARE(box.size(), canvas);
        // The ground fills what the picture leaves open or transparent, so the result needs no
        // alpha channel.
        QVERIFY(!box.hasAlphaChannel());
        const QColor ground(QStringLiteral("#F7F7F7"));
        const int middle = canvas.height() / 2;
        for (int x = 0; x < canvas.width(); ++x) {
            // For left = 44 and width = 35 the columns 44 to 78 belong to the picture. For left =
            // -8 and width = 140 the condition holds for every column of the canvas.
            const bool inside = x >= left && x < left + width;
            QCOMPARE(box.pixelColor(x, middle), inside ? shown : ground);
        }
        // The picture takes the canvas's whole height.
        if (width > 0) {
            // A picture cut at the sides begins left of the canvas, where there is no pixel to
            // read, so column 0 is used for it.
            const int column = qMax(left, 0);
            QCOMPARE(box.pixelColor(column, 0), shown);
            QCOMPARE(box.pixelColor(column, canvas.height() - 1), shown);
        }
    }

    void emptyLetterboxes()
    {
        QImage red(40, 30, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(letterboxed_image(QImage(), QSize(124, 70)).isNull());
        // QSize() is -1 x -1, not 0 x 0. Invalid sizes and sizes with one side of 0 both give a
        // null image.
        QVERIFY(letterboxed_image(red, QSize()).isNull());
        QVERIFY(letterboxed_image(red, QSize(0, 90)).isNull());
        QVERIFY(letterboxed_image(red, QSize(160, 0)).isNull());
    }

    void hexColours_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<float>("alpha");
        QTest::addColumn<QString>("rgba");
        // ff is 255, 80 is 128 and 00 is 0; the alpha is passed on as given.
        QTest::newRow("orange") << "#ff8000" << 0.5f << "rgba(255, 128, 0, 0.5)";
        QTest::newRow("upper case") << "#00FF0a" << 1.0f << "rgba(0, 255, 10, 1)";
        // 0.1f is not exactly 0.1. Written out with the digits of a double it would be
        // 0.10000000149, so the text has to be limited to a float's precision.
        QTest::newRow("tenth") << "#010203" << 0.1f << "rgba(1, 2, 3, 0.1)";
        QTest::newRow("six characters") << "#ff800" << 0.5f << "";
        QTest::newRow("not hexadecimal") << "#gg8000" << 0.5f << "";
        // Seven characters, like a valid colour, so only the missing "#" can be the reason for
        // refusing it.
        QTest::newRow("no hash") << "ff80000" << 0.5f << "";
        // Qt's number parsing would read "+f" as 15, and it skips blanks as well. Checking that a
        // conversion worked is therefore not enough for this row and the next.
        QTest::newRow("sign") << "#+f8000" << 0.5f << "";
        QTest::newRow("blank") << "# f8000" << 0.5f << "";
        QTest::newRow("alpha digits") << "#ff8000ff" << 0.5f << "";
        QTest::newRow("empty") << "" << 0.5f << "";
    }
    void hexColours()
    {
        QFETCH(QString, hex);
        QFETCH(float, alpha);
        QFETCH(QString, rgba);
        QCOMPARE(hexToRgbaString(hex, alpha), rgba);
    }

    void rgbaNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("blanks removed") << "color: rgba( 10, 20 ,30, 1 )" << QList<int>{10, 20, 30, 1};
        // The four results are whole numbers, so an alpha of 0.5 becomes 0. rgba_to_qcolor(),
        // tested below, keeps the fraction.
        QTest::newRow("fraction truncated") << "rgba(1,2,3,0.5)" << QList<int>{1, 2, 3, 0};
        QTest::newRow("rgb") << "rgb(1,2,3)" << QList<int>{0, 0, 0, 0};
        QTest::newRow("garbage") << "rgba(a,b,c,d)" << QList<int>{0, 0, 0, 0};
    }
    void rgbaNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, values);
        // Starting from -1 shows that all four are written, also for text that holds no colour:
        // they become 0 then.
        int r = -1, g = -1, b = -1, a = -1;
        string_to_rgba(text, r, g, b, a);
        QCOMPARE((QList<int>{r, g, b, a}), values);
    }

    void rgbaColours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");   // invalid: no colour
        // 0.5 * 255 = 127.5 is cut to 127 and not rounded. In the same way .25 gives 63 and 0.1
        // gives 25.
        QTest::newRow("half") << "rgba(10, 20, 30, 0.5)" << QColor(10, 20, 30, 127);
        QTest::newRow("opaque") << "rgba(1,2,3,1)" << QColor(1, 2, 3, 255);
        QTest::newRow("leading point") << "rgba(1,2,3,.25)" << QColor(1, 2, 3, 63);
        // A missing alpha counts as 0, fully transparent, and the colour stays valid.
        QTest::newRow("empty alpha") << "rgba(1,2,3,)" << QColor(1, 2, 3, 0);
        QTest::newRow("inside text") << "border: rgba(4, 5, 6, 0.1);" << QColor(4, 5, 6, 25);
        // A component above 255 makes the whole colour invalid; it is not limited to 255.
        QTest::newRow("component 300") << "rgba(300, 20, 30, 0.5)" << QColor();
        QTest::newRow("alpha above one") << "rgba(1,2,3,1.5)" << QColor();
        QTest::newRow("rgb") << "rgb(1,2,3)" << QColor();
        // Too large for an int, so it has to be refused and not wrap round to some other number.
        QTest::newRow("huge number") << "rgba(99999999999,2,3,1)" << QColor();
    }
    void rgbaColours()
    {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        const QColor result = rgba_to_qcolor(text);
        // Validity is compared first, since the components of an invalid colour mean nothing.
        QCOMPARE(result.isValid(), colour.isValid());
        if (colour.isValid())
            QCOMPARE(result.rgba(), colour.rgba());
    }

    void cityLookup_data()
    {
        QTest::addColumn<HttpResponse>("response");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("country");
        QTest::newRow("answer") << HttpResponse::json(R"({"ip":"1.2.3.4","city":"Lyon","country":"FR"})") << "Lyon"
                                << "FR";
        // A readable answer replaces both values even when it lacks them: the city is a number
        // here and the country is absent, so both become empty.
        QTest::newRow("members missing") << HttpResponse::json(R"({"ip":"1.2.3.4","city":7})") << "" << "";
        QTest::newRow("not json") << HttpResponse::text(200, "<html>busy</html>") << "" << "";
        // A failed request leaves the old values alone, even when its body holds usable members.
        // The body counts only after a successful status.
        QTest::newRow("server error") << HttpResponse::json(R"({"city":"X","country":"Y"})", 500) << "old city"
                                      << "old country";
        QTest::newRow("dropped") << [] { HttpResponse r; r.dropConnection = true; return r; }() << "old city"
                                 << "old country";
        QTest::newRow("never answers") << silence() << "old city" << "old country";
    }
    void cityLookup()
    {
        QFETCH(HttpResponse, response);
        QFETCH(QString, city);
        QFETCH(QString, country);
        m_server.route("GET", QStringLiteral("/ipinfo/json"), response);
        // Short only where the limit is what is tested: a loaded machine may
        // take its time over an answer that does come.
        setCityLookupTimeout(response.neverAnswer ? 300 : 10000);
        // The pool task writes to these two by reference, and waitForFinished() keeps this
        // function from going on before it is done. The old names show which answers leave them
        // unchanged.
        QString foundCity = QStringLiteral("old city");
        QString foundCountry = QStringLiteral("old country");
        // On a pool thread, as the application runs it.
        QtConcurrent::run([&] { geCityInfo(foundCity, foundCountry); }).waitForFinished();
        QCOMPARE(foundCity, city);
        QCOMPARE(foundCountry, country);
        // The request did reach the server in every row, so an unchanged city is not the result of
        // a request that was never sent.
        QCOMPARE(m_server.requests(QStringLiteral("/ipinfo/json")).last().method, QByteArray("GET"));
    }

    void pictureDownload()
    {
        const QByteArray png = pngBytes();
        m_server.route("GET", QStringLiteral("/coverart/front.png"), HttpResponse::text(200, png, "image/png"));
        QString path = QStringLiteral("unchanged");
        QVERIFY(download_image_sync(m_server.url() + QStringLiteral("/coverart/front.png"), path));
        // Both sides are resolved to their canonical form, so a "storage/.." inside the path makes
        // no difference.
        QCOMPARE(QFileInfo(path).canonicalPath(), QDir(snapshotFolder()).canonicalPath());
        // The name has the form of a UUID and does not depend on the link, unlike that of
        // urlSnapshotPath(). The same picture fetched twice therefore gives two files, as checked
        // below.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.png$"))
                    .match(QFileInfo(path).fileName())
                    .hasMatch());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), png);

        QString second;
        QVERIFY(download_image_sync(m_server.url() + QStringLiteral("/coverart/front.png"), second));
        QVERIFY(second != path);
    }

    void pictureDownloadFailures_data()
    {
        QTest::addColumn<HttpResponse>("response");
        // A successful status is not enough: a picture without any bytes counts as a failure.
        QTest::newRow("empty body") << HttpResponse::text(200, QByteArray());
        QTest::newRow("not found") << HttpResponse::text(404, "missing");
        QTest::newRow("time-out") << silence();
        QTest::newRow("dropped") << [] { HttpResponse r; r.dropConnection = true; return r; }();
    }
    void pictureDownloadFailures()
    {
        QFETCH(HttpResponse, response);
        m_server.route("GET", QStringLiteral("/coverart/bad.jpg"), response);
        // Only the row without an answer waits for the limit, so it alone gets a short one.
        setImageDownloadTimeout(response.neverAnswer ? 300 : 10000);
        // Counting the files before and after shows that a failed download leaves nothing behind
        // in the folder.
        const int before = QDir(snapshotFolder()).entryList(QDir::Files).size();
        QString path = QStringLiteral("unchanged");
        QVERIFY(!download_image_sync(m_server.url() + QStringLiteral("/coverart/bad.jpg"), path));
        QCOMPARE(path, QStringLiteral("unchanged"));
        QCOMPARE(QDir(snapshotFolder()).entryList(QDir::Files).size(), before);
    }

    // A picture whose last bytes cannot be written (a full disk; here a cap on
    // the file size) is no download: no half-written file, `path` unchanged.
    void pictureDownloadThatCannotBeWritten()
    {
        m_server.route("GET", QStringLiteral("/coverart/big.jpg"),
                       HttpResponse::text(200, QByteArray(10000, 'p'), "image/jpeg"));
        setImageDownloadTimeout(10000);
        // Made before the cap is in force, so that the download has a folder to write to and fails
        // over the file's size alone.
        QDir().mkpath(snapshotFolder());
        const int before = QDir(snapshotFolder()).entryList(QDir::Files).size();
        QString path = QStringLiteral("unchanged");
        // Starts as true, so the check below passes only if the download itself reported the
        // failure.
        bool downloaded = true;
        {
            // 4096 is less than the 10000 bytes of the picture, so the file can be begun but not
            // completed. The block limits the cap to the download; the checks come after it.
            FileSizeCap cap(4096);
            QVERIFY(cap.isActive());
            downloaded = download_image_sync(m_server.url() + QStringLiteral("/coverart/big.jpg"), path);
        }
        QVERIFY(!downloaded);
        QCOMPARE(path, QStringLiteral("unchanged"));
        QCOMPARE(QDir(snapshotFolder()).entryList(QDir::Files).size(), before);
    }

    void translatedLookup()
    {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/locale");
        // True when the folder is empty at this point, whether it was just made or not. Only then
        // may the cleanup remove it.
        const bool madeFolder = QDir().mkpath(folder) && QDir(folder).isEmpty();
        const QString ini = folder + QStringLiteral("/de.ini");
        // Stops before the guard exists, so a de.ini that was already there is neither overwritten
        // nor deleted.
        QVERIFY(!QFile::exists(ini));
        // A failing check returns from the function at once, and the guard still removes the file
        // then. It would otherwise stay beside the program and make the next run fail at the check
        // above.
        auto cleanup = qScopeGuard([&] {
            QFile::remove(ini);
            if (madeFolder)
                QDir().rmdir(folder);
        });
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // \xc3\xa4 is "ä" in UTF-8, so the file has to be read as UTF-8 for the comparison to
        // hold. The "h" after it is no hexadecimal digit and so ends the escape.
        file.write("[Lang]\nsearch=Suchen nach \xc3\xa4hnlichen\n");
        // Closing writes out what is still buffered, so the language change below finds the whole
        // file.
        file.close();

        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("de"));
        QCOMPARE(getTranslate(QStringLiteral("search")), QStringLiteral("Suchen nach ähnlichen"));
        QCOMPARE(getTranslate(QStringLiteral("missing")), QString());
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("fr"));
        // The German text is gone after the change: a language without an entry gives an empty
        // string and not the text of the one before.
        QCOMPARE(getTranslate(QStringLiteral("search")), QString());
    }

    void textWrapping()
    {
        // If this family is not available Qt picks another. The test holds all the same, since the
        // widths are measured with the same font that is used for wrapping.
        QFont font(QStringLiteral("Poppins"));
        font.setPixelSize(12);
        const QFontMetrics metrics(font);
        QCOMPARE(AdjustText(QString(), font, 100), QString());
        QCOMPARE(AdjustText(QStringLiteral("  short  "), font, 1000), QStringLiteral("short"));
        // No room at all: one word a line, and the layout still ends.
        QCOMPARE(AdjustText(QStringLiteral("ab cd"), font, 0), QStringLiteral("ab\ncd"));

        const QString text = QStringLiteral("the quick brown fox jumps over the lazy dog");
        // Room for two words of middle length and 2 pixels more. Measuring it keeps the test
        // independent of the font's real size on the machine.
        const int width = metrics.horizontalAdvance(QStringLiteral("quick brown")) + 2;
        const QString wrapped = AdjustText(text, font, width);
        const QStringList lines = wrapped.split(QLatin1Char('\n'));
        QVERIFY(lines.size() > 2);
        // Joining the lines with blanks gives the text back, so each break took the place of
        // exactly one blank and no word was lost or split.
        QCOMPARE(lines.join(QLatin1Char(' ')), text);
        for (const QString &line : lines) {
            QVERIFY2(!line.endsWith(QLatin1Char(' ')) && !line.isEmpty(), qPrintable(line));
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
        }
    }
};


SONGVANE_TEST_MAIN(TestSystemHelpers)
#include "tst_systemhelpers.moc"
