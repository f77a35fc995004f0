/*
 * Tests the file helpers against a real file system: choosing file names, deciding whether a path
 * lies inside a folder, moving, saving and editing files, and handing files and links to the
 * desktop. Most tests are driven by rows from a function with the same name ending in _data, and
 * build their files in a temporary folder of their own. The writing tests share a pattern: prepare
 * a file, provoke a failure or a conflict, then compare the content, the error text and the
 * folder's listing, so that a leftover working file shows up. Tests of the desktop helpers catch
 * the addresses before a real program starts, either through handleUrl() and m_opened or through a
 * recorder. Some tests run part of their work as a user without privileges, because root is not
 * held back by file permissions.
 */
#include "core/FileHelpers.h"
#include "core/FilePresenceCheck.h"
#include "core/PathInsideCheck.h"
#include "core/WorkingFile.h"
#include "tests/core/TestFiles.h"
#include "tests/support/LargePng.h"
#include "tests/support/OutsideAddresses.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnprivilegedRun.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

// Needed for the test rows below: QVector<FileSplice> can be a column type only when Qt's
// meta-type system knows its element.
Q_DECLARE_METATYPE(FileSplice)

class TestFileHelpers : public QObject
{
    Q_OBJECT

public slots:
    // Stands in for the desktop's handlers while a test runs.
    void handleUrl(const QUrl &url) { m_opened << url; }

private:
    // Filled by handleUrl() and kept between tests, since one object runs them all. A test that
    // reads it clears it first.
    QList<QUrl> m_opened;

    // Makes an empty file together with its parent folders, and empties one that is already there.
    // A failed mkpath() is not reported by itself; it shows as a file that cannot be opened.
    static bool touch(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    }

private slots:
    void uniqueFileName_data()
    {
        QTest::addColumn<QStringList>("existing"); // files, or folders when ending in "/"
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");

        QTest::newRow("free") << QStringList() << "Song" << ".mp3" << "Song.mp3";
        // The plain name is tried first, then numbers from 1 upwards: Song.mp3 and Song(1).mp3 are
        // taken, so the answer is Song(2).mp3.
        QTest::newRow("taken twice") << QStringList{"Song.mp3", "Song(1).mp3"} << "Song" << ".mp3"
                                     << "Song(2).mp3";
        // An entry of either kind blocks a name, because a file cannot be created where a folder
        // already is.
        QTest::newRow("a folder takes the name too") << QStringList{"Song.mp3/"} << "Song" << ".mp3"
                                                     << "Song(1).mp3";
        // The leading point goes before the search for a free name. "music/.Song" becomes
        // "music/Song", which then meets the two files there and gets the number 2. Without that
        // order it would look free.
        QTest::newRow("kind prefix and leading point")
            << QStringList{"music/Song.mp3", "music/Song(1).mp3"} << "music/.Song" << ".mp3"
            << "music/Song(2).mp3";
        QTest::newRow("leading points and blanks") << QStringList() << ". . .Song " << ".mp3"
                                                   << "Song.mp3";
        // When cleaning leaves nothing of the name, "file" takes its place, so the result is never
        // just an extension. The next two rows reach the same case from points and from symbols,
        // the latter with the folder prefix kept.
        QTest::newRow("empty") << QStringList() << "" << ".mp3" << "file.mp3";
        QTest::newRow("only points") << QStringList() << "..." << ".mp3" << "file.mp3";
        QTest::newRow("only symbols behind a prefix") << QStringList() << "video/$+©" << ".mp4"
                                                      << "video/file.mp4";
        // The emoji and the plus are removed but the blanks around them are not joined, so the
        // three blanks in the expected name are intended.
        QTest::newRow("emoji and plus go, punctuation stays")
            << QStringList() << "Hit 🎵 + Remix (Live) - v1.0" << ".mp3"
            << "Hit   Remix (Live) - v1.0.mp3";
        QTest::newRow("letters of every script") << QStringList() << "Café – 日本語: ok?" << ".mp3"
                                                 << "Café – 日本語: ok?.mp3";
        // The NUL is added as a QChar because a plain literal would end there. Both control
        // characters vanish without a replacement, which gives "abc".
        QTest::newRow("control characters") << QStringList() << QString("a\u0007b") + QChar(0) + QString("c") << ".mp3"
                                            << "abc.mp3";
        // The folder part is trimmed before looking for existing files. "Chan " becomes "Chan",
        // where Song.mp3 already lies, so the number 1 is needed; a check against the untrimmed
        // folder would miss the clash.
        QTest::newRow("blank before a sub-folder's slash")
            << QStringList{"music/Chan/Song.mp3"} << "music/Chan /Song" << ".mp3"
            << "music/Chan/Song(1).mp3";
        // Remote titles must never lead out of the save folder.
        QTest::newRow("parent folder titles") << QStringList() << "music/Chan/../../x" << ".mp3"
                                              << "music/Chan/x.mp3";
        // The blank matters: ".. " is not the parent folder until it is trimmed, so the test for
        // ".." has to hold for the trimmed part.
        QTest::newRow("parent folder title with a blank") << QStringList() << "Chan/.. /x" << ".mp3"
                                                          << "Chan/x.mp3";
        QTest::newRow("current folder title") << QStringList() << "a/./b" << ".mp3" << "a/b.mp3";
        // Nor an extension that holds folders.
        QTest::newRow("extension leading out") << QStringList() << "music/Song" << ".mp3/../../../x"
                                               << "music/Song.mp3......x";
        // With an empty extension, ".." stays a parent folder reference and is dropped, which
        // leaves the folder's name as the result.
        QTest::newRow("parent folder as the file name") << QStringList() << "Chan/.." << ""
                                                        << "Chan";
        // With an extension the last part is "..", then ".mp3", in one piece "...mp3". That is an
        // ordinary file name and leads nowhere, so it is kept.
        QTest::newRow("points with an extension are a name") << QStringList() << "Chan/.." << ".mp3"
                                                             << "Chan/...mp3";
        // Names stay within 255 bytes, number and extension included; each
        // CJK character takes three.
        const QString song(128, QChar(0x6B4C));
        // The extension takes 4 of the 255 bytes and leaves 251. At three bytes a character that
        // is 83 characters, 249 bytes, and the whole name has 253.
        QTest::newRow("long name") << QStringList() << song << ".mp3" << song.left(83) + ".mp3";
        // "(1)" costs three more bytes: 248 remain for the title, so 82 characters fit. The title
        // has to be cut again for the number, or the numbered name would be longer than allowed.
        QTest::newRow("long name taken") << QStringList{song.left(83) + ".mp3"} << song << ".mp3"
                                         << song.left(82) + "(1).mp3";
        // The limit counts for each part of the path, not for the path as a whole. A folder has no
        // extension to leave room for, so 255 / 3 = 85 characters fit exactly.
        QTest::newRow("long folder name") << QStringList() << "music/" + song + "/x" << ".mp3"
                                          << "music/" + song.left(85) + "/x.mp3";
    }

    void nameFitsBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fits") << "abc" << 3 << "abc";
        QTest::newRow("ascii") << "abcdef" << 4 << "abcd";
        // The three characters take nine bytes. A limit of 8 leaves two bytes for the third, and a
        // cut there would give broken UTF-8, so it is dropped whole and six bytes remain.
        QTest::newRow("no half character") << QString::fromUtf8("日本語") << 8 << QString::fromUtf8("日本");
        // The emoji takes four bytes in UTF-8 and two QChars in the string. After "a" three bytes
        // are left, so it goes, and "b" goes with it although it would fit: the result is always a
        // beginning of the name.
        QTest::newRow("no half surrogate pair") << QString::fromUtf8("a😀b") << 4 << "a";
        // "a" and "e" take a byte each and the accent two, four in all. Dropping just the accent
        // would fit into 3 but turn é into e, so the letter goes with its mark.
        QTest::newRow("mark stays with its letter") << QString("ae") + QChar(0x301) << 3 << "a";
        QTest::newRow("nothing fits") << "abc" << 0 << "";
    }

    void nameFitsBytes()
    {
        QFETCH(QString, name);
        QFETCH(int, maxBytes);
        QFETCH(QString, expected);
        // The limit counts UTF-8 bytes, as file systems do, not the QChars that QString::size()
        // counts.
        QCOMPARE(fit_name_to_bytes(name, maxBytes), expected);
    }

    void checkedMove_data()
    {
        QTest::addColumn<QString>("targetFolder"); // "" for the source's folder
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("sourceExists");
        QTest::addColumn<bool>("moved");
        QTest::newRow("same file system") << "" << false << true << true;
        // /dev/shm is usually a memory file system of its own. A rename cannot cross file systems,
        // so this row needs the content copied and the source removed afterwards.
        QTest::newRow("another file system") << "/dev/shm" << false << true << true;
        QTest::newRow("target taken") << "" << true << true << false;
        QTest::newRow("no source") << "" << false << false << false;
        QTest::newRow("no target folder") << "missing/folder" << false << true << false;
    }

    // Moves a file and checks both ends. After a success the target holds the content and the
    // source is gone; after a refusal the source is whole, the target is as it was and the error
    // says something.
    void checkedMove()
    {
        QFETCH(QString, targetFolder);
        QFETCH(bool, targetExists);
        QFETCH(bool, sourceExists);
        QFETCH(bool, moved);

        QTemporaryDir dir;
        // Holds the second temporary folder until the test ends. It stays empty for rows that
        // remain on one file system.
        std::unique_ptr<QTemporaryDir> other;
        QString folder = dir.path();
        if (targetFolder.startsWith(QLatin1Char('/'))) {
            other = std::make_unique<QTemporaryDir>(targetFolder + "/songvane-test-XXXXXX");
            if (!other->isValid())
                QSKIP("needs a second file system");
            folder = other->path();
        } else if (!targetFolder.isEmpty()) {
            // This folder is named but not created, which is the point of the row: the move has to
            // fail and not make the folder.
            folder = dir.filePath(targetFolder);
        }
        const QString source = dir.filePath("source.bin");
        const QString target = folder + "/target.bin";
        // Over 2 MiB and five bytes longer than a round size, so a copy in blocks ends with a
        // partial one. The values repeat every 251 bytes, which divides no power of two: byte 0 is
        // 0 but the byte at 1 MiB is 149, so a block lost, doubled or out of place changes the
        // comparison.
        QByteArray content(2 * 1024 * 1024 + 5, Qt::Uninitialized);
        for (int i = 0; i < content.size(); ++i)
            content[i] = char(i % 251);
        if (sourceExists) {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }
        if (targetExists) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("mine") == 4);
        }

        QString error;
        QCOMPARE(move_file_checked(source, target, &error), moved);
        // The full content has to be on exactly one side: in the target after a move, in the
        // source after a refusal. Without a source there is nothing to read.
        QFile result(moved ? target : source);
        if (moved || sourceExists) {
            QVERIFY(result.open(QIODevice::ReadOnly));
            QCOMPARE(result.readAll(), content);
        }
        // Also guards against a copy that leaves the source behind after reporting a move.
        QCOMPARE(QFile::exists(source), !moved && sourceExists);
        if (!moved) {
            QVERIFY(!error.isEmpty());
            if (targetExists) {
                QFile kept(target);
                QVERIFY(kept.open(QIODevice::ReadOnly));
                QCOMPARE(kept.readAll(), QByteArray("mine"));
            }
        }
        // Nothing half-copied stays beside the target.
        if (QDir(folder).exists()) {
            QStringList expected;
            // The source is in this listing only when the move stayed in one folder. The names are
            // added in alphabetical order, as entryList() returns them with QDir::Name.
            if (!moved && sourceExists && folder == dir.path())
                expected << "source.bin";
            if (moved || targetExists)
                expected << "target.bin";
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
        }
    }

    void uniqueFileName()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, expected);

        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        // The entries of a row have to exist before the call, since the helper looks at the disk
        // to find a free name. A closing slash makes a folder out of an entry.
        for (const QString &entry : existing) {
            if (entry.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(folder + entry));
            else
                QVERIFY(touch(folder + entry));
        }
        // The folder is passed with its closing slash, and the answer is relative to it, prefix
        // included: "music/Song(2).mp3", not an absolute path.
        QCOMPARE(generate_not_duplication_filename(folder, name, extension), expected);
    }

    // Which paths lie inside a folder, as the file system resolves them.
    void pathInside_data()
    {
        QTest::addColumn<QString>("path");   // below the test folder T; "/" starts an absolute one
        QTest::addColumn<QString>("folder"); // the same
        QTest::addColumn<bool>("inside");

        QTest::newRow("file in the folder") << "save/a.mp3" << "save" << true;
        QTest::newRow("deeper, not yet there") << "save/music/new/a.mp3" << "save/" << true;
        // Inside means below: the folder does not contain itself, with or without a closing slash,
        // and the same holds for the root folder in the last row.
        QTest::newRow("the folder itself") << "save" << "save" << false;
        QTest::newRow("the folder with a slash") << "save/" << "save" << false;
        QTest::newRow("beside the folder") << "other/a.mp3" << "save" << false;
        // A comparison of the two texts as beginnings would accept this one. The match has to end
        // at a slash.
        QTest::newRow("name that starts like the folder") << "saved/a.mp3" << "save" << false;
        QTest::newRow("up and out") << "save/music/../../a.mp3" << "save" << false;
        QTest::newRow("up and back in") << "save/music/../a.mp3" << "save" << true;
        // "none" does not exist, so the file system cannot resolve it. The two steps up still
        // count, the first out of "none" and the second out of "save", and the path ends beside
        // the folder.
        QTest::newRow("out through a missing folder") << "save/none/../../a.mp3" << "save" << false;
        QTest::newRow("extension that leads out") << "save/music/a.mp3/../../../x" << "save" << false;
        QTest::newRow("through a link that leads out") << "save/out/a.mp3" << "save" << false;
        // "save/out" leads to "other", so ".." from there is the test folder and the path is
        // T/a.mp3. Shortening the text alone would give save/a.mp3 and the wrong answer.
        QTest::newRow("up from a link's target") << "save/out/../a.mp3" << "save" << false;
        // The last part of the path is not followed. The link is an entry of "save", wherever it
        // leads, while the row above about a file behind the link is outside.
        QTest::newRow("a link itself, inside") << "save/out" << "save" << true;
        // The folder may be reached by another name: "alias" leads to "save", so both sides have
        // to be resolved before they are compared.
        QTest::newRow("folder reached through a link") << "alias/a.mp3" << "save" << true;
        QTest::newRow("downloading folder of the storage folder")
            << "data/storage/../hidden/downloading/x.mp3" << "data/hidden/downloading/" << true;
        // This text and the one in the next row are marks that place() replaces. A row's path
        // otherwise gets the test folder in front, which would leave no way to write a relative or
        // an empty one.
        QTest::newRow("relative path") << "/rel:a.mp3" << "save" << false;
        QTest::newRow("empty path") << "/empty:" << "save" << false;
        QTest::newRow("root folder") << "/" << "/" << false;
    }

    void pathInside()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(bool, inside);
        QTemporaryDir dir;
        const QString t = dir.path() + QLatin1Char('/');
        QVERIFY(QDir().mkpath(t + "save/music") && QDir().mkpath(t + "other") && QDir().mkpath(t + "data/storage")
                && QDir().mkpath(t + "data/hidden/downloading"));
        // QFile::link() takes the file first and the link's name second: "save/out" leads to
        // "other" and "alias" leads to "save".
        QVERIFY(QFile::link(t + "other", t + "save/out"));
        QVERIFY(QFile::link(t + "save", t + "alias"));
        const auto place = [&t](const QString &text) {
            if (text == QLatin1String("/rel:a.mp3"))
                return QStringLiteral("save/a.mp3");
            if (text == QLatin1String("/empty:"))
                return QString();
            return text.startsWith(QLatin1Char('/')) ? text : t + text;
        };
        QCOMPARE(path_is_inside(place(path), place(folder)), inside);
        // Many paths with one check: the same answer, also for the next path
        // in a folder looked up before.
        PathInsideCheck check;
        QCOMPARE(check.isInside(place(path), place(folder)), inside);
        QCOMPARE(check.isInside(place(path), place(folder)), inside);
        // A third path in the same folder, asked of a check that has already looked that folder
        // up. The expected answer comes from path_is_inside(), because it differs between rows,
        // and for folders ending in a slash it also covers a doubled slash.
        QCOMPARE(check.isInside(place(folder + QStringLiteral("/x.mp3")), place(folder)),
                 path_is_inside(place(folder + QStringLiteral("/x.mp3")), place(folder)));
    }

    void fileExtensions_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("ok");
        // The accepted form is one to five ASCII letters or digits in either case; "x" and "12345"
        // are the two ends of that range.
        for (const char *good : {"mp3", "m4a", "M3U8", "mpd", "webm", "x", "12345"})
            QTest::newRow(good) << QString::fromLatin1(good) << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("six characters") << "abcdef" << false;
        QTest::newRow("leading point") << ".mp3" << false;
        QTest::newRow("folders") << "mp3/../../../../x" << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("backslash") << "mp\\3" << false;
        QTest::newRow("blank") << "mp3 " << false;
        QTest::newRow("line break") << "mp3\n" << false;
        // Put together from parts, since a literal would end at the NUL and test plain "mp".
        QTest::newRow("NUL") << QString("mp") + QChar(0) + "3" << false;
        QTest::newRow("letter beyond ASCII") << QString::fromUtf8("mp\u00e9") << false;
        // QChar::isDigit() is true for this digit, so a check built on Unicode classes would
        // accept it. The range has to be ASCII.
        QTest::newRow("full-width digit") << QString::fromUtf8("mp\uff13") << false;
    }

    void fileExtensions()
    {
        QFETCH(QString, ext);
        QFETCH(bool, ok);
        QCOMPARE(is_file_extension(ext), ok);
    }

    void md5Digest_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << "" << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("ascii") << "The quick brown fox jumps over the lazy dog"
                               << "9e107d9d372bb6826bd81d3542a419d6";
        // UTF-8 bytes as they are: composed and decomposed forms differ.
        QTest::newRow("composed") << QString("\u00e9") << "66ddcd97cfdeabb2f6fb8a999b4bc76f";
        // The composed é is the bytes C3 A9, the decomposed one 65 CC 81. They look alike but must
        // give different digests, so the text may not be normalized before it is hashed; digests
        // already used as keys would no longer match.
        QTest::newRow("decomposed") << QString("e\u0301") << "5526861fbb1e71a1bda6ac364310a807";
        QTest::newRow("cjk") << "日本" << "4dbed2e657457884e67137d3514119b3";
    }

    void md5Digest()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(md5(text), digest);
    }

    void pictureTest_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("expected");
        QTest::newRow("png") << "png" << true;
        QTest::newRow("jpeg") << "jpeg" << true;
        QTest::newRow("gif") << "gif" << false;
        QTest::newRow("bmp") << "bmp" << false;
        QTest::newRow("text named .png") << "text" << false;
        // The header states 144 million pixels, about 576 MB at four bytes a pixel. The file is
        // refused for its stated size although it is a PNG by kind.
        QTest::newRow("PNG stating 12000 x 12000 pixels") << "large" << false;
        QTest::newRow("missing") << "missing" << false;
    }

    void pictureTest()
    {
        QFETCH(QString, kind);
        QFETCH(bool, expected);
        QTemporaryDir dir;
        // Each kind is written under the same .png name, so the answer has to come from the
        // content and not from the extension.
        const QString path = dir.filePath(QStringLiteral("picture.png"));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        if (kind == QLatin1String("png") || kind == QLatin1String("jpeg")
            || kind == QLatin1String("bmp")) {
            // The format is given by name. Without it Qt would choose by the .png ending and the
            // JPEG and BMP rows would test a PNG.
            QVERIFY(image.save(path, kind.toLatin1().constData()));
        } else if (kind == QLatin1String("gif")) {
            // A 1x1 GIF; Qt reads GIF but does not write it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"));
        } else if (kind == QLatin1String("large")) {
            QVERIFY(LargePng::writeTo(path));
        } else if (kind == QLatin1String("text")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a picture");
        }
        if (kind == QLatin1String("gif") || kind == QLatin1String("bmp"))
            QVERIFY(!QImage(path).isNull()); // loads, yet is no PNG or JPEG
        // The helper's name mentions PNG alone, but JPEG is accepted too, as the rows state.
        QCOMPARE(is_png_file(path), expected);
    }

    void openingHandsLocalPathsToTheDesktop_data()
    {
        // Chooses the helper: 0 is open_file_folder(), 1 is open_file(), and 2 is
        // open_file_folder_and_select_file().
        QTest::addColumn<int>("function");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("opened"); // the local path the desktop gets

        QTest::newRow("folder") << 0 << "/home/u/Music/" << "/home/u/Music/";
        // In a URL, # starts the fragment, ? the query and % an escape. The path survives only
        // when it is turned into a URL as a local file; parsed as text it would be cut at the #.
        QTest::newRow("folder with # and ?") << 0 << "/home/u/C# & Co? 100%/"
                                             << "/home/u/C# & Co? 100%/";
        QTest::newRow("file") << 1 << "/home/u/Rock 'n' Roll/a.mp3" << "/home/u/Rock 'n' Roll/a.mp3";
        QTest::newRow("folder of a file") << 2 << "/home/u/#1 Hits/a.mp3" << "/home/u/#1 Hits";
    }

    void openingHandsLocalPathsToTheDesktop()
    {
        QFETCH(int, function);
        QFETCH(QString, argument);
        QFETCH(QString, opened);
        m_opened.clear();
        // While this is set, QDesktopServices calls handleUrl() by its name for file addresses,
        // which is why that method is a slot. Nothing is started.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "handleUrl");
        if (function == 0)
            open_file_folder(argument);
        else if (function == 1)
            open_file(argument);
        else
            open_file_folder_and_select_file(argument);
        // Removed before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the handler in place for later tests.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().toLocalFile(), opened);
    }

    // "Open file" of a downloaded file, whose extension a site may have
    // chosen: the desktop opens audio, video and pictures themselves; any
    // other kind (a program the desktop might run) only its folder. A link
    // counts as the kind of the file it names.
    void openFileHandsOnlyMediaToTheDesktop_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("linkTo"); // a file the name links to; empty: a plain file
        QTest::addColumn<bool>("itself");    // the file itself goes to the desktop, else its folder

        QTest::newRow("mp3") << "song.mp3" << "" << true;
        QTest::newRow("m4a") << "song.m4a" << "" << true;
        QTest::newRow("mp4, upper case") << "clip.MP4" << "" << true;
        QTest::newRow("webm") << "clip.webm" << "" << true;
        QTest::newRow("mkv") << "film.mkv" << "" << true;
        QTest::newRow("jpg") << "picture.jpg" << "" << true;
        QTest::newRow("png") << "picture.png" << "" << true;
        QTest::newRow("jar") << "clip.jar" << "" << false;
        QTest::newRow("sh") << "clip.sh" << "" << false;
        QTest::newRow("desktop") << "clip.desktop" << "" << false;
        QTest::newRow("html") << "clip.html" << "" << false;
        QTest::newRow("svg") << "picture.svg" << "" << false;
        // The last extension decides. Here it is jar, so only the folder is opened, whatever
        // stands before it.
        QTest::newRow("media name before the last point") << "clip.mp4.jar" << "" << false;
        QTest::newRow("no extension") << "clip" << "" << false;
        // The link is called .mp4, yet opening it would reach the .jar. The extension that counts
        // is that of the file at the end of the link.
        QTest::newRow("media name linking to a program") << "clip.mp4" << "tool.jar" << false;
        QTest::newRow("media name linking to media") << "clip.mp4" << "stored.mp4" << true;
    }

    void openFileHandsOnlyMediaToTheDesktop()
    {
        QFETCH(QString, name);
        QFETCH(QString, linkTo);
        QFETCH(bool, itself);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(name);
        if (linkTo.isEmpty()) {
            QVERIFY(touch(path));
        } else {
            QVERIFY(touch(dir.filePath(linkTo)));
            QVERIFY(QFile::link(dir.filePath(linkTo), path));
        }
        // Whatever reaches the desktop: through the desktop opener, or past it
        // to the desktop's own handlers.
        m_opened.clear();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "handleUrl");
        {
            // The recorder works only while it exists, so its list has to be collected inside this
            // block. Together with the handler, both ways to the desktop end up in m_opened.
            TestSupport::DesktopRecorder desktop;
            open_file(path);
            m_opened += desktop.opened;
        }
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // Compares the whole list, so opening the file and its folder as well would fail. For a
        // link the link's own path is expected, not the file it names.
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(itself ? path : dir.path())});
    }

    void openUrlPassesTheLink()
    {
        m_opened.clear();
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "handleUrl");
        // The blank in the path, the query and the fragment have to reach the handler as parts of
        // one address. path() gives the blank back decoded.
        open_url(QStringLiteral("https://example.com/a b?q=1#top"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().host(), QStringLiteral("example.com"));
        QCOMPARE(m_opened.first().path(), QStringLiteral("/a b"));
        QCOMPARE(m_opened.first().fragment(), QStringLiteral("top"));
    }

    void openUrlTakesWebAddressesOnly_data() { TestSupport::outsideAddressRows(); }

    // Addresses from outside reach the desktop only as web addresses.
    void openUrlTakesWebAddressesOnly()
    {
        QFETCH(QString, address);
        QFETCH(bool, reaches);
        TestSupport::DesktopRecorder desktop;
        // The return value has to agree with what happened: true together with one recorded
        // address, false together with none.
        QCOMPARE(open_url(address), reaches);
        QCOMPARE(desktop.opened, reaches ? QList<QUrl>{QUrl(address)} : QList<QUrl>());
    }

    void mailLinks_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain") << "support@songvane.example.org" << true;
        QTest::newRow("plus") << "help+lyrics@songvane.example.org" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no at") << "support" << false;
        QTest::newRow("fields") << "support@songvane.example.org?attach=/etc/passwd" << false;
        QTest::newRow("ampersand") << "a@b.example&attach=/etc/passwd" << false;
        // %3F is an encoded question mark. A mail program that decodes it would find a field after
        // it, so the check cannot look for a plain ? alone.
        QTest::newRow("encoded question mark") << "support@songvane.example.org%3Fattach=x" << false;
        QTest::newRow("two addresses") << "a@b.example,c@d.example" << false;
        QTest::newRow("space") << "a b@c.example" << false;
        // A line break could end the address line and begin a further mail header, here a hidden
        // recipient.
        QTest::newRow("line break") << "a@b.example\nBcc: c@d.example" << false;
    }

    // A support address from the configuration opens a mail only when it
    // is a plain address; our own fields go along, none of its own.
    void mailLinks()
    {
        QFETCH(QString, address);
        QFETCH(bool, plain);
        TestSupport::DesktopRecorder desktop;
        QUrlQuery fields;
        // The & and ? are in the subject on purpose. Unless they are encoded, the & would end the
        // field and the subject would arrive as "Help ".
        fields.addQueryItem(QStringLiteral("subject"), QStringLiteral("Help & more?"));
        QCOMPARE(open_mail_to(address, fields), plain);
        QCOMPARE(open_mail_link(QUrl(QStringLiteral("mailto:") + address)), plain);
        // The address is tried through both functions, so a plain one is recorded twice and any
        // other not at all.
        QCOMPARE(desktop.opened.size(), plain ? 2 : 0);
        if (!plain)
            return;
        // The address goes through its encoded form and back, so the checks see what a program
        // reading the link as text would see.
        const QUrl mail = QUrl::fromEncoded(desktop.opened.first().toEncoded());
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        QCOMPARE(mail.path(QUrl::FullyDecoded), address);
        QCOMPARE(QUrlQuery(mail).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("Help & more?"));
        QCOMPARE(desktop.opened.last(), QUrl(QStringLiteral("mailto:") + address));
        // A page's mail link with fields of its own is refused.
        QVERIFY(!open_mail_link(QUrl(QStringLiteral("mailto:%1?attach=/etc/passwd").arg(address))));
        QCOMPARE(desktop.opened.size(), 2);
    }

    void foldersAndPaths()
    {
        QTemporaryDir dir;
        const QString base = dir.path();
        QVERIFY(!dir_exists(QString()));
        QVERIFY(!mkpath_dir(QString()));
        QVERIFY(mkpath_dir(base + QStringLiteral("/a/b/c")));
        QVERIFY(dir_exists(base + QStringLiteral("/a/b/c")));
        // Asking for a folder that is already there is a success, so callers need not look first.
        QVERIFY(mkpath_dir(base + QStringLiteral("/a/b/c")));
        QVERIFY(touch(base + QStringLiteral("/file")));
        QVERIFY(dir_exists(base + QStringLiteral("/file"))); // any entry counts
        QVERIFY(file_exists(base + QStringLiteral("/a")));  // folders too
        // A folder cannot be made below a file, and that has to be reported.
        QVERIFY(!mkpath_dir(base + QStringLiteral("/file/sub")));

        // The path comes back exactly as given, with its closing slash, so a caller can append a
        // file name to it.
        QCOMPARE(check_and_makedir(base + QStringLiteral("/d/e/")), base + QStringLiteral("/d/e/"));
        QVERIFY(QFileInfo(base + QStringLiteral("/d/e")).isDir());
        // Nothing is put between path and sub-folder.
        QCOMPARE(check_and_makedir_with_subdir(base + QStringLiteral("/d"), QStringLiteral("x")),
                 base + QStringLiteral("/dx"));
        QVERIFY(QFileInfo(base + QStringLiteral("/dx")).isDir());

        QCOMPARE(file_dir(QStringLiteral("/a/b/c.mp3")), QStringLiteral("/a/b"));
        QCOMPARE(file_dir(QStringLiteral("c.mp3")), QStringLiteral("."));
        QVERIFY(!system_picture_path().isEmpty());
    }

    void fileKnownGone_data()
    {
        QTest::addColumn<QString>("path");  // below the temporary folder, which holds "music/here.mp3"
        QTest::addColumn<bool>("gone");
        QTest::newRow("file there") << "music/here.mp3" << false;
        QTest::newRow("folder there") << "music" << false;
        QTest::newRow("file missing from its folder") << "music/gone.mp3" << true;
        // With its folder missing too, the file may lie on a drive that is not mounted. That is no
        // proof, so the answer is no. Gone is claimed only when the folder is there and lacks the
        // entry.
        QTest::newRow("folder missing") << "unplugged/gone.mp3" << false;
        QTest::newRow("below a file") << "music/here.mp3/gone.mp3" << false;
    }

    void fileKnownGone()
    {
        QFETCH(QString, path);
        QFETCH(bool, gone);
        QTemporaryDir dir;
        QVERIFY(touch(dir.filePath(QStringLiteral("music/here.mp3"))));
        QCOMPARE(file_known_gone(dir.filePath(path)), gone);
        // An empty path names nothing, so nothing is known about it.
        QVERIFY(!file_known_gone(QString()));
    }

    // The library's look at its files at start: one check over many paths
    // gives file_exists() and file_known_gone() their answers, as root and
    // as a user that closed folders keep out.
    void filePresence()
    {
        QTemporaryDir dir;
        const QString t = dir.path() + QLatin1Char('/');
        // A temporary folder is open to its owner alone. Handing it over lets the unprivileged run
        // below reach the files inside.
        QVERIFY(TestSupport::giveToUnprivileged(dir.path()));
        QVERIFY(touch(t + "music/here.mp3") && touch(t + "closed/x.mp3") && touch(t + "noexec/y.mp3"));
        QVERIFY(QFile::link(t + "music/here.mp3", t + "link-here") && QFile::link(t + "none", t + "broken")
                && QFile::link(t + "music", t + "musiclink"));
        using State = FilePresenceCheck::State;
        struct Case
        {
            QString path;
            State state;     // as a user without privileges
        };
        // The states tell proof from doubt. A missing entry in a readable folder is KnownGone; a
        // folder that is missing, closed or really a file gives Unknown. "broken" is Present
        // because the link itself exists. Two missing files in "music" test the answer for a
        // folder already looked up.
        const QVector<Case> cases{
            {t + "music/here.mp3", State::Present},
            {t + "music", State::Present},
            {t + "music/gone.mp3", State::KnownGone},
            {t + "music/gone2.mp3", State::KnownGone},
            {t + "unplugged/gone.mp3", State::Unknown},
            {t + "music/here.mp3/gone.mp3", State::Unknown},
            {t + "closed/x.mp3", State::Unknown},
            {t + "closed/gone.mp3", State::Unknown},
            {t + "noexec/y.mp3", State::Unknown},
            {t + "link-here", State::Present},
            {t + "broken", State::Present},
            {t + "musiclink/here.mp3", State::Present},
            {t + "musiclink/gone.mp3", State::KnownGone},
            {t + "music/../music/here.mp3", State::Present},
            {t + "music/../music/gone.mp3", State::KnownGone},
            {t + "music//gone.mp3", State::KnownGone},
            {t + "music/", State::Present},
            {t + "music/.", State::Present},
            {QStringLiteral("/"), State::Present},
            {QStringLiteral("/songvane-gone-at-the-root.mp3"), State::KnownGone},
            {QString(), State::Unknown},
        };
        // The folders are closed after their files were made; the other way round, a runner that
        // is not root could not create them.
        QCOMPARE(::chmod(QFile::encodeName(t + "closed").constData(), 0), 0);
        // Without the execute bit a folder's names may be read but nothing in it can be reached.
        // So y.mp3 is Unknown, although it exists.
        QCOMPARE(::chmod(QFile::encodeName(t + "noexec").constData(), 0600), 0);
        // 0 when every answer is the old functions' (and, unprivileged, the
        // table's); else the first case that differs, counted from 1.
        const auto compare = [&cases](bool withTable) {
            FilePresenceCheck check;
            // The second round asks the same check again, so its answers may come from what it
            // remembered in the first and still have to be the same.
            for (int round = 0; round < 2; ++round) {
                for (int i = 0; i < cases.size(); ++i) {
                    const QString &path = cases.at(i).path;
                    // The order matters: file_known_gone() is asked only when file_exists() says
                    // no, and what neither of them claims is Unknown.
                    const State old = file_exists(path)   ? State::Present
                        : file_known_gone(path)           ? State::KnownGone
                                                          : State::Unknown;
                    const State now = check.state(path);
                    if (now != old || (withTable && now != cases.at(i).state))
                        return i + 1;
                }
            }
            return 0;
        };
        const int asUser = TestSupport::runUnprivileged([&compare] { return compare(true); });
        // Root passes closed folders, so the table, written for a user without privileges, would
        // not hold. As root the check is compared with the old functions alone.
        const int asRunner = compare(::geteuid() != 0);
        // The modes are put back before the results are compared. A failing QCOMPARE would leave
        // at once, and the temporary folder could not be removed with a closed folder inside.
        QCOMPARE(::chmod(QFile::encodeName(t + "closed").constData(), 0700), 0);
        QCOMPARE(::chmod(QFile::encodeName(t + "noexec").constData(), 0700), 0);
        QCOMPARE(asUser, 0);
        QCOMPARE(asRunner, 0);
    }

    // A folder's stamp is the file system's own time (the later of its
    // modification and status change, as QFileInfo reads them); anything
    // but a folder has none.
    void folderStamps()
    {
        QTemporaryDir dir;
        QVERIFY(touch(dir.filePath(QStringLiteral("music/here.mp3"))));
        const QString folder = dir.filePath(QStringLiteral("music"));
        const QFileInfo info(folder);
        // The later of two times, because they move separately: a change of permissions moves the
        // status change time but not the modification time.
        const qint64 expected = qMax(info.lastModified().toMSecsSinceEpoch(),
                                     info.metadataChangeTime().toMSecsSinceEpoch());
        QVERIFY(expected > 0);
        QCOMPARE(folder_stamp_ms(folder), expected);
        QCOMPARE(folder_stamp_ms(folder + QStringLiteral("/")), expected);
        // Zero stands for no stamp and covers a file, a missing folder and an empty path alike.
        // The check above that the expected stamp is positive keeps the two apart.
        QCOMPARE(folder_stamp_ms(dir.filePath(QStringLiteral("music/here.mp3"))), qint64(0));
        QCOMPARE(folder_stamp_ms(dir.filePath(QStringLiteral("gone"))), qint64(0));
        QCOMPARE(folder_stamp_ms(QString()), qint64(0));
        // A new entry moves it, once the file system's clock has ticked.
        int added = 0;
        // Repeated until it holds or the macro's time runs out. Each try needs a new name, which
        // ++added gives: writing an existing file again adds no entry and would leave the folder's
        // time alone.
        QTRY_VERIFY(touch(dir.filePath(QStringLiteral("music/new %1.mp3").arg(++added)))
                    && folder_stamp_ms(folder) > expected);
    }

    // A file is replaced whole or not at all, by the helper for the files we
    // keep and by the one for caches (which does not wait for the disk).
    void savingAtomically_data()
    {
        QTest::addColumn<bool>("cache");
        QTest::newRow("kept file") << false;
        QTest::newRow("cache file") << true;
    }
    void savingAtomically()
    {
        QFETCH(bool, cache);
        // Lets one body test both helpers, which have to act alike except for waiting on the disk.
        const auto save = [cache](const QString &path, const QByteArray &content,
                                  QString *error = nullptr) {
            return cache ? save_cache_file_atomically(path, content, error)
                         : save_file_atomically(path, content, error);
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state.txt"));
        QVERIFY(save(path, "first"));
        // Empty content is valid and must empty the file; it may not be taken for "nothing to
        // save".
        QVERIFY(save(path, QByteArray()));
        QCOMPARE(QFileInfo(path).size(), 0);
        QVERIFY(save(path, "second"));

        QString error;
        // The missing folder is not created by the save; the call fails and says why.
        QVERIFY(!save(dir.filePath(QStringLiteral("missing/state.txt")), "x", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!save(dir.path(), "a folder is not replaced"));
        QVERIFY(QFileInfo(dir.path()).isDir());

        // A write that fails at its last buffered block (a full disk) keeps
        // the old content.
        const QByteArray large(4 * 1024, 'z'); // under the write buffer: fails at the flush
        {
            // Writes beyond 1000 bytes fail while this object lives, and the 4096 bytes of "large"
            // are beyond that. The block ends before the file is read back, so the cap covers the
            // save alone.
            FileSizeCap cap(1000);
            if (!cap.isActive())
                QSKIP("cannot cap file sizes here");
            QVERIFY(!save(path, large));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("state.txt")});
    }

    // A symbolic link planted under the name of a file we keep or cache,
    // leading out of the folder: the written file takes the link's place,
    // and what the link names (an existing file, or nothing) stays as it is.
    void savingNeverWritesThroughALink_data()
    {
        QTest::addColumn<bool>("cache");
        QTest::addColumn<bool>("leadsToAFile");
        QTest::newRow("kept file, link to a file") << false << true;
        QTest::newRow("kept file, link leading nowhere") << false << false;
        QTest::newRow("cache file, link to a file") << true << true;
        QTest::newRow("cache file, link leading nowhere") << true << false;
    }
    void savingNeverWritesThroughALink()
    {
        QFETCH(bool, cache);
        QFETCH(bool, leadsToAFile);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("data"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("outside"))));
        const QString outside = dir.filePath(QStringLiteral("outside/precious.txt"));
        if (leadsToAFile)
            QVERIFY(writeWholeFile(outside, "the user's own file"));
        const QString path = dir.filePath(QStringLiteral("data/state.txt"));
        // The link takes the place of the kept file itself. When "outside" was not written, the
        // link leads nowhere, and a write that followed it would create the file there.
        QVERIFY(QFile::link(outside, path));

        QString error;
        QVERIFY2(cache ? save_cache_file_atomically(path, "ours", &error) : save_file_atomically(path, "ours", &error),
                 qPrintable(error));
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(readWholeFile(path), QByteArray("ours"));
        // QDir::System is part of the filter because Qt lists broken links under it; without it
        // one could stay behind unseen.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("state.txt")});
        if (leadsToAFile)
            QCOMPARE(readWholeFile(outside), QByteArray("the user's own file"));
        // When the link led nowhere, this folder has to stay empty: a file here would mean that
        // the write went through the link.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("outside"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 leadsToAFile ? QStringList{QStringLiteral("precious.txt")} : QStringList());
    }

    // The user's own set-ups: a data, save or music folder that is a link
    // to a folder elsewhere. Every writer writes into the folder it leads
    // to, and the link stays.
    void writersGoThroughTheUsersFolderLink_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("kept file") << "save";
        QTest::newRow("cache file") << "cache";
        QTest::newRow("checked move") << "move";
        QTest::newRow("edited file") << "edit";
    }
    void writersGoThroughTheUsersFolderLink()
    {
        QFETCH(QString, writer);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("otherdisk/music"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("otherdisk/music")), dir.filePath(QStringLiteral("music"))));
        const QString path = dir.filePath(QStringLiteral("music/song.lrc"));
        const QString real = dir.filePath(QStringLiteral("otherdisk/music/song.lrc"));
        // Editing needs a file to start from, while the other three writers create theirs. The old
        // content shows that the edit replaced it.
        if (writer == QLatin1String("edit"))
            QVERIFY(writeWholeFile(real, "old"));
        const QString source = dir.filePath(QStringLiteral("downloaded.lrc"));
        // Used by the move alone. It holds the same text the other writers are given, so one
        // comparison at the end serves all four.
        QVERIFY(writeWholeFile(source, "ours"));

        QString error;
        bool written = false;
        if (writer == QLatin1String("save"))
            written = save_file_atomically(path, "ours", &error);
        else if (writer == QLatin1String("cache"))
            written = save_cache_file_atomically(path, "ours", &error);
        else if (writer == QLatin1String("move"))
            written = move_file_checked(source, path, &error);
        else
            written = edit_file_atomically(path, [](const QString &copy) { return writeWholeFile(copy, "ours"); },
                                           &error);
        QVERIFY2(written, qPrintable(error));
        // The folder's link must not be replaced by a real folder. That differs from a link under
        // the file's own name, whose place a saved file takes.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("music"))).isSymLink());
        QCOMPARE(readWholeFile(real), QByteArray("ours"));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("otherdisk/music"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("song.lrc")});
    }

    // A move into a folder where a symbolic link has the target's name, one
    // that leads nowhere too: refused, nothing is written where it leads,
    // and the source stays.
    void checkedMoveNeverWritesThroughALink_data()
    {
        QTest::addColumn<QString>("targetFolder"); // "" for the source's folder
        QTest::addColumn<bool>("leadsToAFile");
        QTest::newRow("same file system, link leading nowhere") << "" << false;
        QTest::newRow("same file system, link to a file") << "" << true;
        QTest::newRow("another file system, link leading nowhere") << "/dev/shm" << false;
    }
    void checkedMoveNeverWritesThroughALink()
    {
        QFETCH(QString, targetFolder);
        QFETCH(bool, leadsToAFile);
        QTemporaryDir dir;
        std::unique_ptr<QTemporaryDir> other;
        QString folder = dir.path();
        if (!targetFolder.isEmpty()) {
            other = std::make_unique<QTemporaryDir>(targetFolder + "/songvane-test-XXXXXX");
            if (!other->isValid())
                QSKIP("needs a second file system");
            folder = other->path();
        }
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("outside"))));
        const QString outside = dir.filePath(QStringLiteral("outside/precious.bin"));
        if (leadsToAFile)
            QVERIFY(writeWholeFile(outside, "the user's own file"));
        const QString source = dir.filePath(QStringLiteral("source.bin"));
        QVERIFY(writeWholeFile(source, "downloaded"));
        const QString target = folder + QStringLiteral("/target.bin");
        // QFile::exists() follows links and is false for one that leads nowhere, so a check by it
        // alone would take this name for free. The move has to look at the entry itself.
        QVERIFY(QFile::link(outside, target));

        QString error;
        QVERIFY(!move_file_checked(source, target, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readWholeFile(source), QByteArray("downloaded"));
        QVERIFY(QFileInfo(target).isSymLink());
        QCOMPARE(QDir(dir.filePath(QStringLiteral("outside"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 leadsToAFile ? QStringList{QStringLiteral("precious.bin")} : QStringList());
        if (leadsToAFile)
            QCOMPARE(readWholeFile(outside), QByteArray("the user's own file"));
        // Nothing half-copied beside the target.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 folder == dir.path()
                     ? (QStringList{QStringLiteral("outside"), QStringLiteral("source.bin"), QStringLiteral("target.bin")})
                     : QStringList{QStringLiteral("target.bin")});
    }

    // A user's file changed through a working copy beside it: the edit
    // works on the copy, the file takes the result in one rename with its
    // permissions, and any failure leaves the file as it was with nothing
    // beside it.
    void editingAtomically_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("edit succeeds") << "";
        QTest::newRow("edit fails") << "edit fails";
        QTest::newRow("disk full") << "disk full";
        QTest::newRow("through a link") << "link";
        QTest::newRow("no file") << "no file";
        QTest::newRow("a folder") << "folder";
    }

    void editingAtomically()
    {
        QFETCH(QString, fault);
        QTemporaryDir dir;
        const QString song = dir.filePath(QStringLiteral("song.mp3"));
        const QByteArray original(64 * 1024, 'o');
        if (fault != QLatin1String("no file") && fault != QLatin1String("folder")) {
            QVERIFY(writeWholeFile(song, original));
            // Owner may read and write, group may read: not what a new file usually gets, so a
            // result that lost the permissions would show.
            QVERIFY(QFile::setPermissions(song, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        }
        if (fault == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(song));
        const QFile::Permissions permissions = QFile::permissions(song);
        QString target = song;
        if (fault == QLatin1String("link")) {
            // The edit is called with the link, but the result belongs in the song it leads to.
            // The link has to remain one.
            target = dir.filePath(QStringLiteral("link.mp3"));
            QVERIFY(QFile::link(song, target));
        }
        QString seen;
        // First makes sure that the copy begins as the complete original, then changes its first
        // six bytes. In the row "edit fails" it returns false after writing, so a copy that was
        // already altered has to be thrown away.
        const auto edit = [&](const QString &workingCopy) {
            seen = workingCopy;
            QFile file(workingCopy);
            if (!file.open(QIODevice::ReadWrite) || file.readAll() != original || !file.seek(0)
                || file.write("edited") != 6)
                return false;
            return fault != QLatin1String("edit fails");
        };

        QString error;
        bool done = false;
        if (fault == QLatin1String("disk full")) {
            // Half the file's size, 32 KiB of 64, so a full copy of the song cannot be written and
            // the failure comes before the edit has changed anything.
            FileSizeCap cap(original.size() / 2);
            QVERIFY(cap.isActive());
            done = edit_file_atomically(target, edit, &error);
        } else {
            done = edit_file_atomically(target, edit, &error);
        }

        const bool expected = fault.isEmpty() || fault == QLatin1String("link");
        QCOMPARE(done, expected);
        QCOMPARE(error.isEmpty(), expected);
        // Without an ordinary file there is nothing to copy, so the edit must not be called and no
        // working copy has been seen.
        if (fault == QLatin1String("no file") || fault == QLatin1String("folder")) {
            QVERIFY(seen.isEmpty());
            return;
        }
        // With the disk full the copy may fail before the edit runs, and then there is no name to
        // check.
        if (!seen.isEmpty()) {
            // The copy lies in the song's folder because a rename replaces a file in one step only
            // within one file system. The leading point hides it meanwhile, and the kept extension
            // lets code that goes by it treat the copy like the song.
            QCOMPARE(QFileInfo(seen).absolutePath(), QFileInfo(song).absolutePath());
            QVERIFY(QFileInfo(seen).fileName().startsWith(QLatin1Char('.')));
            QVERIFY(seen.endsWith(QLatin1String(".mp3")));
        }
        QCOMPARE(readWholeFile(song), expected ? QByteArray("edited") + original.mid(6) : original);
        QCOMPARE(QFile::permissions(song), permissions);
        if (fault == QLatin1String("link"))
            QVERIFY(QFileInfo(target).isSymLink());
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        left.sort();
        QCOMPARE(left, fault == QLatin1String("link")
                           ? (QStringList{QStringLiteral("link.mp3"), QStringLiteral("song.mp3")})
                           : QStringList{QStringLiteral("song.mp3")});
    }

    // The working copy written with splices of the original, as a tag
    // writer hands them for a large file: the edit is not run; splices
    // that do not fit the file fail the write, and a splicer that cannot
    // help leaves the work to the edit.
    void editingBySplices_data()
    {
        QTest::addColumn<QVector<FileSplice>>("splices");
        QTest::addColumn<bool>("spliced");
        QTest::addColumn<QByteArray>("expected"); // empty: the write fails

        // One splice takes "removed" bytes out of the original at "offset" and puts "inserted"
        // there. Nothing removed is a pure insertion, and bytes that no splice touches are copied
        // as they are.
        const auto splice = [](qint64 offset, qint64 removed, const QByteArray &inserted) {
            FileSplice s;
            s.offset = offset;
            s.removed = removed;
            s.inserted = inserted;
            return s;
        };
        QTest::newRow("nothing spliced") << QVector<FileSplice>() << true << QByteArray("0123456789");
        QTest::newRow("a larger head")
            << QVector<FileSplice>{splice(0, 3, "HEADER")} << true << QByteArray("HEADER3456789");
        // Offsets count in the original, not in the result. Bytes 0 to 3 become "h", bytes 4 to 7
        // stay, bytes 8 and 9 become "TAIL": "h4567TAIL". That the head got shorter does not move
        // the second offset.
        QTest::newRow("a smaller head and a new tail")
            << QVector<FileSplice>{splice(0, 4, "h"), splice(8, 2, "TAIL")} << true << QByteArray("h4567TAIL");
        // Offset 10 is the end of the ten bytes and still valid when nothing is removed, so a
        // splice can append.
        QTest::newRow("inserted at both ends")
            << QVector<FileSplice>{splice(0, 0, "<"), splice(10, 0, ">")} << true << QByteArray("<0123456789>");
        QTest::newRow("adjacent, the whole file")
            << QVector<FileSplice>{splice(0, 5, "a"), splice(5, 5, "b")} << true << QByteArray("ab");
        // The first splice takes bytes 0 to 4 and the second starts at 4, so byte 4 would be
        // removed twice. Starting at 5, as in the row above, is allowed.
        QTest::newRow("overlapping") << QVector<FileSplice>{splice(0, 5, "a"), splice(4, 1, "b")} << true
                                     << QByteArray();
        // Starts inside the file but would remove up to byte 13 of 10. The write fails; the
        // removal is not shortened to what is there.
        QTest::newRow("past the end") << QVector<FileSplice>{splice(8, 5, "x")} << true << QByteArray();
        QTest::newRow("splicer cannot help, the edit runs") << QVector<FileSplice>() << false
                                                            << QByteArray("edited6789");
    }

    void editingBySplices()
    {
        QFETCH(QVector<FileSplice>, splices);
        QFETCH(bool, spliced);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        const QString song = dir.filePath(QStringLiteral("song.flac"));
        QVERIFY(writeWholeFile(song, "0123456789"));
        QString handed;
        bool edited = false;
        const auto edit = [&edited](const QString &workingCopy) {
            edited = true;
            QFile file(workingCopy);
            return file.open(QIODevice::ReadWrite) && file.write("edited") == 6;
        };
        // Returns whether the splices are to be used. An empty list with true means a plain copy,
        // while false leaves the work to the edit; the first and last rows differ in just that.
        const FileSplicer splicer = [&](const QString &original, QVector<FileSplice> *out) {
            handed = original;
            *out = splices;
            return spliced;
        };
        QString error;
        const bool done = edit_file_atomically(song, edit, &error, splicer);
        // The splicer gets the original's path, not the working copy's, because its offsets refer
        // to the original.
        QCOMPARE(handed, song);
        // Splices that do not fit must not fall back to the edit either: once the splicer has said
        // yes, the edit stays out and the write fails.
        QCOMPARE(edited, !spliced);
        QCOMPARE(done, !expected.isEmpty());
        QCOMPARE(error.isEmpty(), done);
        QCOMPARE(readWholeFile(song), done ? expected : QByteArray("0123456789"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("song.flac")});
    }

    // Another program changes the file after it was copied and before the
    // working copy takes its place: its change wins, the write fails.
    void changedWhileEditing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("spliced");
        QTest::newRow("grows") << "grows" << false;
        QTest::newRow("grows, spliced") << "grows" << true;
        QTest::newRow("rewritten by another program's save") << "saved" << false;
        QTest::newRow("rewritten by another program's save, spliced") << "saved" << true;
        QTest::newRow("rewritten in place, same size") << "in place" << false;
        QTest::newRow("rewritten in place, its date set back") << "date kept" << false;
        QTest::newRow("rewritten in place, its date set back, spliced") << "date kept" << true;
    }

    void changedWhileEditing()
    {
        QFETCH(QString, change);
        QFETCH(bool, spliced);
        QTemporaryDir dir;
        const QString song = dir.filePath(QStringLiteral("song.mp3"));
        const QByteArray original(64 * 1024, 'o');
        QVERIFY(writeWholeFile(song, original));
        QByteArray newer;
        // The other program's part. It is called from within the edit or the splicer, so the
        // change falls in the middle of the write. It leaves the new content in "newer" and
        // returns whether the change itself worked.
        const auto changeFile = [&]() {
            if (change == QLatin1String("grows")) {
                QFile file(song);
                newer = original + QByteArray(4096, 'g');
                return file.open(QIODevice::Append) && file.write(newer.mid(original.size())) == 4096;
            }
            if (change == QLatin1String("saved")) {
                newer = QByteArray(original.size(), 's');
                // An atomic save puts another file under the name, of the same size here.
                // Comparing sizes would miss it.
                return save_file_atomically(song, newer);
            }
            if (change == QLatin1String("date kept")) {
                // Same size, same file, and the date it had (as taggers
                // offer): only the change time tells.
                struct stat before {};
                if (::stat(QFile::encodeName(song).constData(), &before) != 0)
                    return false;
                newer = QByteArray(original.size(), 'k');
                QFile file(song);
                if (!file.open(QIODevice::ReadWrite) || file.write(newer) != newer.size())
                    return false;
                file.close();
                // Puts back both the access and the modification time. The status change time
                // cannot be set this way; the system moves it with the call, and that is the trace
                // the helper has to find.
                const timespec times[2] = {before.st_atim, before.st_mtim};
                return ::utimensat(AT_FDCWD, QFile::encodeName(song).constData(), times, 0) == 0;
            }
            // Same size, same file; the time another program gives it.
            QFile file(song);
            newer = QByteArray(original.size(), 'p');
            if (!file.open(QIODevice::ReadWrite) || file.write(newer) != newer.size())
                return false;
            // Closed first so that the buffered bytes are written before the date is set. A later
            // flush would give the file the present time again.
            file.close();
            return file.open(QIODevice::ReadWrite)
                && file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                                    QFileDevice::FileModificationTime);
        };
        bool changed = false;
        const auto edit = [&](const QString &workingCopy) {
            changed = changeFile();
            QFile file(workingCopy);
            return file.open(QIODevice::ReadWrite) && file.write("edited") == 6;
        };
        const FileSplicer splicer = [&](const QString &, QVector<FileSplice> *splices) {
            changed = changeFile();
            FileSplice head;
            head.removed = 6;
            head.inserted = "edited";
            splices->append(head);
            return true;
        };
        QString error;
        // An empty FileSplicer stands for no splicer, and the edit then makes the change.
        QVERIFY(!edit_file_atomically(song, edit, &error, spliced ? splicer : FileSplicer()));
        // Proves that the other program's change was really made; without it the refusal could
        // have a different cause.
        QVERIFY(changed);
        QVERIFY(!error.isEmpty());
        QCOMPARE(readWholeFile(song), newer);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("song.mp3")});
    }

private:
    // How a write is made in the tests below: the working copy edited, the
    // working copy written from splices, or a whole new content saved.
    static bool writeWith(const QString &helper, const QString &path, QString *error)
    {
        const auto edit = [](const QString &workingCopy) {
            QFile file(workingCopy);
            return file.open(QIODevice::ReadWrite) && file.write("edited") == 6;
        };
        const FileSplicer splicer = [](const QString &, QVector<FileSplice> *splices) {
            FileSplice head;
            head.removed = 6;
            head.inserted = "edited";
            splices->append(head);
            return true;
        };
        if (helper == QLatin1String("save"))
            return save_file_atomically(path, "edited", error);
        return edit_file_atomically(path, edit, error,
                                    helper == QLatin1String("edit, spliced") ? splicer : FileSplicer());
    }

    // For 64 KiB of "o" the edits give "edited" and 65530 more bytes, the same size as before,
    // while the save leaves six bytes.
    static QByteArray writtenContent(const QString &helper, const QByteArray &original)
    {
        return helper == QLatin1String("save") ? QByteArray("edited") : QByteArray("edited") + original.mid(6);
    }

    static void helperRows(const std::function<void(const char *helper)> &rows)
    {
        for (const char *helper : {"edit", "edit, spliced", "save"})
            rows(helper);
    }

private slots:
    // A written file keeps its permission bits and its owner exactly, and
    // a file its user may not write is refused, as it is; tried as the
    // file's owner without privileges and as root, who may write anything.
    void writingKeepsPermissions_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("asRoot");
        QTest::addColumn<bool>("written");
        helperRows([](const char *helper) {
            // Returns a pointer because newRow() gives a reference, and a lambda without a stated
            // return type would try to copy the row. The callers dereference it to add their
            // values.
            const auto row = [helper](const char *name) {
                return &QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(helper),
                                                                                QLatin1String(name))));
            };
            *row("0444 as its owner") << helper << 0444 << false << false;
            *row("0400 as its owner") << helper << 0400 << false << false;
            *row("0640 as its owner") << helper << 0640 << false << true;
            *row("0604 as its owner") << helper << 0604 << false << true;
            *row("0444 as root") << helper << 0444 << true << true;
            *row("0751 as root") << helper << 0751 << true << true;
        });
    }

    void writingKeepsPermissions()
    {
        QFETCH(QString, helper);
        QFETCH(int, mode);
        QFETCH(bool, asRoot);
        QFETCH(bool, written);
        // An unprivileged run cannot take root's part, so these rows are skipped there; the
        // owner's rows still run.
        if (asRoot && ::geteuid() != 0)
            QSKIP("needs root");
        QTemporaryDir dir;
        QVERIFY(TestSupport::giveToUnprivileged(dir.path()));
        const QString song = dir.filePath(QStringLiteral("song.mp3"));
        const QByteArray original(64 * 1024, 'o');
        QVERIFY(writeWholeFile(song, original));
        // Ownership goes over before the mode is set, so the writer in the owner's rows is the
        // file's owner and is held by the owner bits.
        QVERIFY(TestSupport::giveToUnprivileged(song));
        const QByteArray name = QFile::encodeName(song);
        QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
        struct stat before {};
        QCOMPARE(::stat(name.constData(), &before), 0);

        // Three results instead of a yes or no: 0 is written, 1 refused because the file is
        // read-only, 2 failed for another reason. The comparison below wants exactly 1 for a
        // refusal, so an unrelated failure does not pass as one.
        const auto write = [&helper, &song]() {
            QString error;
            if (writeWith(helper, song, &error))
                return 0;
            return error.contains(QLatin1String("read-only")) ? 1 : 2;
        };
        const int result = asRoot ? write() : TestSupport::runUnprivileged(write);
        QCOMPARE(result, written ? 0 : 1);
        QCOMPARE(readWholeFile(song), written ? writtenContent(helper, original) : original);
        struct stat after {};
        QCOMPARE(::stat(name.constData(), &after), 0);
        // st_mode holds the file type as well: a regular file with 0640 has 0100640. The mask
        // leaves the permissions and the three special bits.
        QCOMPARE(int(after.st_mode & 07777), mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("song.mp3")});
    }

    // Extended attributes (a file manager's tags and ratings) stay with the
    // written file.
    void writingKeepsExtendedAttributes_data()
    {
        QTest::addColumn<QString>("helper");
        helperRows([](const char *helper) { QTest::newRow(helper) << helper; });
    }

    void writingKeepsExtendedAttributes()
    {
        QFETCH(QString, helper);
        QTemporaryDir dir;
        const QString song = dir.filePath(QStringLiteral("song.flac"));
        const QByteArray original(64 * 1024, 'o');
        QVERIFY(writeWholeFile(song, original));
        const QByteArray name = QFile::encodeName(song);
        // Three kinds of value: text, bytes with a NUL in front, and none. The length 3 is given
        // because the text would otherwise end at the NUL, and the empty one has to stay as an
        // attribute without a value.
        const QMap<QByteArray, QByteArray> attributes{
            {"user.xdg.tags", "road,summer"},
            {"user.rating", QByteArray("\x00\x05\xff", 3)},
            {"user.empty", QByteArray()},
        };
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            if (::setxattr(name.constData(), it.key().constData(), it.value().constData(), size_t(it.value().size()),
                           0)
                != 0)
                QSKIP("no extended attributes on this file system");
        }
        QString error;
        QVERIFY2(writeWith(helper, song, &error), qPrintable(error));
        QCOMPARE(readWholeFile(song), writtenContent(helper, original));

        QByteArray names(4096, '\0');
        // The names come back in one block, each closed by a NUL. Splitting leaves an empty piece
        // at the end, which the test for "user." drops along with names the system may have added
        // itself.
        const ssize_t listed = ::listxattr(name.constData(), names.data(), size_t(names.size()));
        QVERIFY(listed >= 0);
        QMap<QByteArray, QByteArray> kept;
        for (const QByteArray &key : names.left(int(listed)).split('\0')) {
            if (!key.startsWith("user."))
                continue;
            QByteArray value(256, '\0');
            // The length returned counts, not the buffer: a value may hold NULs, and an empty one
            // gives 0, which is no error.
            const ssize_t length = ::getxattr(name.constData(), key.constData(), value.data(), size_t(value.size()));
            QVERIFY(length >= 0);
            kept.insert(key, value.left(int(length)));
        }
        QCOMPARE(kept, attributes);
    }

    // A write killed midway leaves its working file beside the song; the
    // next write in that folder removes it, and any other one that no
    // write holds, but never one a running write holds, nor a file of the
    // user's with a name like it.
    void staleWorkingFilesRemoved_data()
    {
        QTest::addColumn<QString>("helper");
        helperRows([](const char *helper) { QTest::newRow(helper) << helper; });
    }

    void staleWorkingFilesRemoved()
    {
        QFETCH(QString, helper);
        QTemporaryDir dir;
        const QString song = dir.filePath(QStringLiteral("song.mp3"));
        const QByteArray original(64 * 1024, 'o');
        QVERIFY(writeWholeFile(song, original));

        // A real process has to die here. An object destroyed in this process would tidy up after
        // itself and leave nothing to remove.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // SIGKILL runs no destructors, so the file stays, and the system closes the dead
            // process's files along with their locks. If creating or writing fails, the child
            // leaves by _exit(), which also skips the destructors of the test's own objects copied
            // by the fork.
            WorkingFile working(song);
            QString ignored;
            if (working.create(0600, &ignored) && ::write(working.handle(), "half", 4) == 4)
                ::kill(::getpid(), SIGKILL);
            ::_exit(1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // True only if the child died by the signal; a child that reached _exit() failed to
        // prepare the file.
        QVERIFY(WIFSIGNALED(status));
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left.size(), 2);
        // One made before working files were locked.
        QVERIFY(writeWholeFile(dir.filePath(QStringLiteral(".songvane-Ab12Cd.flac")), "old"));

        // Stands for a write still running: the object lives to the end of the test and holds its
        // file, so the name has to be in the expected listing.
        WorkingFile running(dir.filePath(QStringLiteral("other.mp3")));
        QString error;
        QVERIFY2(running.create(0600, &error), qPrintable(error));
        // Each is close to a working file's name but not one: "notes" has five characters where
        // "Ab12Cd" has six, the second lacks the leading point, and the third has seven
        // characters.
        const QStringList users{QStringLiteral(".songvane-notes.txt"), QStringLiteral("songvane-Ab12Cd.mp3"),
                                QStringLiteral(".songvane-Ab12Cd7.mp3")};
        for (const QString &user : users)
            QVERIFY(writeWholeFile(dir.filePath(user), "mine"));

        QVERIFY2(writeWith(helper, song, &error), qPrintable(error));
        left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        // Missing from this list are the killed child's file and .songvane-Ab12Cd.flac, which has
        // another extension than the song: the cleaning covers the folder, not just leftovers of
        // the same file.
        QStringList expected = users + QStringList{QFileInfo(running.fileName()).fileName(), QStringLiteral("song.mp3")};
        expected.sort();
        QCOMPARE(left, expected);
        QCOMPARE(readWholeFile(song), writtenContent(helper, original));
    }

    void clipboardAndCountry()
    {
        // The ü shows that text beyond ASCII comes back from the clipboard unchanged.
        clipboard_set_text(QStringLiteral("https://example.com/ü"));
        QCOMPARE(clipboard_text(), QStringLiteral("https://example.com/ü"));
        // The tests run in the C locale.
        QCOMPARE(country_code(), QStringLiteral("c"));
    }
};

SONGVANE_TEST_MAIN(TestFileHelpers)
#include "tst_filehelpers.moc"
