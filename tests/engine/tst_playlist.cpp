// The play-queue model over a real database: what each operation leaves in
// the `playlist` table and the signals it sends, in their order; and the
// lyrics workspace's way in, a song it registered as a library item.
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/Playlist.h"
#include "tests/support/TestEnvironment.h"

#include <QSqlRecord>
#include <QTemporaryDir>

namespace {

// Every signal of the model, as one line each, in the order they came.
class PlaylistLog : public QObject
{
public:
    explicit PlaylistLog(Playlist *model)
    {
        connect(model, &Playlist::sCurrentMediaChanged, this,
                [this](int id, const QString &title, const QString &path) {
                    // The two texts go in through one arg() call, which replaces %2 and %3 in a
                    // single pass. With separate calls a title containing "%3" would be taken for
                    // a place marker.
                    lines << QStringLiteral("current %1 %2 %3").arg(id).arg(title, path);
                });
        connect(model, &Playlist::sCurrentMediaStateChanged, this,
                [this](int id, Playlist::PlaylistState state) {
                    // "ask" marks a wish for a state, "state" below a state that was reported.
                    // Both end in the number of the enum value, so "ask 7 1" is id 7 and state 1.
                    lines << QStringLiteral("ask %1 %2").arg(id).arg(int(state));
                });
        connect(model, &Playlist::sMediaStateChanged, this,
                [this](int id, Playlist::PlaylistState state) {
                    lines << QStringLiteral("state %1 %2").arg(id).arg(int(state));
                });
        connect(model, &Playlist::sAddMusic, this, [this](int id, int entry) {
            lines << QStringLiteral("add %1").arg(id);
            // The queue entry's own id is not known to a test beforehand, so it is kept apart from
            // the text line and can be used to look the entry up.
            entries << entry;
        });
        connect(model, &Playlist::sRemoveMusic, this,
                [this](int id) { lines << QStringLiteral("remove %1").arg(id); });
        connect(model, &Playlist::sAlreadyInPlaylist, this,
                [this](int id) { lines << QStringLiteral("already %1").arg(id); });
        connect(model, &Playlist::sClearMusics, this,
                [this](int category) { lines << QStringLiteral("clear %1").arg(category); });
        connect(model, &Playlist::sRefreshMusics, this,
                [this](int category) { lines << QStringLiteral("refresh %1").arg(category); });
        connect(model, &Playlist::sShowPlayer, this, [this](bool show) {
            lines << (show ? QStringLiteral("show") : QStringLiteral("hide"));
        });
    }
    // Tests clear this between steps to compare one operation at a time. Clearing it leaves the
    // collected entries as they are.
    QStringList lines;
    QList<int> entries;
};

} // namespace

// Runs the play queue against the database and compares three things: the file ids left in a
// category, the stored columns and the signals noted by PlaylistLog. The database, the model and
// the save folder are shared by all tests, so init() resets the tables before each one. Tests put
// songs in with row() or plain SQL, create the log only after their preparations, and then call
// the model.
class TestPlaylist : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_save;
    Database *m_db = nullptr;
    Playlist *m_model = nullptr;
    // Id of the location row for m_save, fetched once in initTestCase(). row() and the "slash"
    // songs refer to it.
    int m_location = 0;

    // A finished row of the library, written at once; its row id.
    int row(const QString &title, int kind = FILE_MUSIC, int state = FILE_STATE_NEW)
    {
        // Only a video goes to another folder; the other kinds land in music/ with the ending
        // .mp3. path() builds on the same layout, so the two have to change together.
        const QString folder = kind == FILE_VIDEO ? QStringLiteral("video/") : QStringLiteral("music/");
        return m_db->libraryInsert(title, 100, QStringLiteral("mp3"), QString(), kind, m_location,
                                   folder + title + QStringLiteral(".mp3"), QStringLiteral("00:03"), 0,
                                   QString(), QString(), state);
    }

    // The absolute path the model should report for a song made by row(): for "C" it is the save
    // folder followed by /music/C.mp3.
    QString path(const QString &title) const
    {
        return m_save.path() + QStringLiteral("/music/") + title + QStringLiteral(".mp3");
    }

    // File ids in the order the model returns the entries, so comparing the list checks the order
    // of the queue as well as its content.
    QList<int> queued(int category)
    {
        QList<int> ids;
        for (const PlaylistItemPtr &entry : m_model->getCategoryItems(category))
            ids << entry->fileId;
        return ids;
    }

private slots:
    void initTestCase()
    {
        m_db = Database::Instance();
        m_model = Playlist::Instance();
        QCOMPARE(Playlist::Instance(), m_model);
        m_location = StoragePath::Instance()->useLocationAndGetId(m_save.path() + QLatin1Char('/'));
        QVERIFY(m_location > 0);
    }

    void init()
    {
        QVERIFY(m_db->exec(QStringLiteral("DELETE FROM playlist")));
        // Rows of earlier tests stay in the table but get state 2, the one the data rows below use
        // for a removed song. Without this, Play All would queue songs left behind by other tests.
        QVERIFY(m_db->exec(QStringLiteral("UPDATE library SET state = 2")));
    }

    void playAllWithoutSongsChangesNothing()
    {
        // Neither a video, a song still downloading nor a removed song counts.
        const int video = row(QStringLiteral("clip"), FILE_VIDEO);
        row(QStringLiteral("loading"), FILE_DOWNLOADING_MUSIC);
        row(QStringLiteral("gone"), FILE_MUSIC, FILE_STATE_REMOVED);
        // An entry already in the queue shows that Play All does not empty the category when it
        // finds nothing to play.
        QVERIFY(m_db->playlistInsert(video, 1, QString(), QStringLiteral("clip"), QString()) > 0);
        PlaylistLog log(m_model);

        m_model->playAllLibraryMusic(1);

        // Not even "show" is sent, so the player does not appear for an empty library.
        QCOMPARE(log.lines, QStringList());
        QCOMPARE(queued(1), QList<int>{video});
        QVERIFY(m_model->getAllLibraryMusic().isEmpty());
    }

    void playAllQueuesNewestFirst()
    {
        const int a = row(QStringLiteral("A"));
        const int b = row(QStringLiteral("B"), FILE_MUSIC, FILE_STATE_SEEN);
        const int video = row(QStringLiteral("clip"), FILE_VIDEO);
        const int c = row(QStringLiteral("C"));
        // This entry is in the category to be played and must be gone afterwards, as Play All
        // replaces the queue. The one in category 2 must stay.
        QVERIFY(m_db->playlistInsert(video, 1, QString(), QStringLiteral("clip"), QString()) > 0);
        QVERIFY(m_db->playlistInsert(a, 2, QString(), QStringLiteral("A"), QString()) > 0);
        PlaylistLog log(m_model);

        m_model->playAllLibraryMusic(1);

        QCOMPARE(log.lines, (QStringList{QStringLiteral("show"), QStringLiteral("refresh 1"),
                                         QStringLiteral("current %1 C %2").arg(c).arg(path("C"))}));
        // Inserted as A, B, C and queued in reverse. B has the seen state and still counts; the
        // clip between them does not.
        QCOMPARE(queued(1), (QList<int>{c, b, a}));
        // Other categories keep their entries.
        QCOMPARE(queued(2), QList<int>{a});
        const PlaylistItemPtr first = m_model->getCategoryItems(1).first();
        QCOMPARE(first->path, path("C"));
        QCOMPARE(first->duration, QStringLiteral("00:03"));
        // The lookup takes the id of the queue entry, which is a different number from the file id
        // it leads to.
        QCOMPARE(m_model->getPlaylistItem(first->id)->fileId, c);
    }

    // Play All writes the queue in the database itself. What it leaves is
    // what the queue got when every song was read as a library item and
    // written back (kept here in category 9 as the reference): the same
    // entries in the same order, with the same stored path, title and
    // duration; the first of them current; other categories untouched.
    // A song is "id|title|kind|state|folder|relative path|duration"; the
    // folder is "slash" (its path ends in '/'), "plain" (it does not) or
    // "gone" (no such save folder); "<null>" stores NULL.
    void playAllQueuesWhatTheLibraryItemsWould_data()
    {
        QTest::addColumn<QStringList>("songs");
        QTest::addColumn<QList<int>>("queuedBefore");
        QTest::addColumn<QList<int>>("expected");

        // The rows are written as 905, 901, 903, so the last one written, 903, leads and 905 ends
        // the queue. Sorting by id would give 905, 903, 901.
        QTest::newRow("newest row first, not by id")
            << QStringList{"905|Old|1|1|slash|music/old.mp3|00:01", "901|Middle|1|3|slash|music/mid.mp3|00:02",
                           "903|New|1|1|slash|music/new.mp3|00:03"}
            << QList<int>{903, 901} << QList<int>{903, 901, 905};
        // Five of the seven drop out: 912, 913 and 915 for their kind, 914 for its state and 916
        // because its folder does not exist. The two left appear with the later row first.
        QTest::newRow("only finished, present songs")
            << QStringList{"911|Song|1|1|slash|music/a.mp3|00:01", "912|Clip|2|1|slash|video/c.mp4|00:02",
                           "913|Loading|17|1|slash|music/l.mp3|00:03", "914|Removed|1|2|slash|music/r.mp3|00:04",
                           "915|Picture|8|3|slash|pic/p.jpg|", "916|Homeless|1|1|gone|music/h.mp3|00:05",
                           "917|Seen|1|3|slash|music/s.mp3|00:06"}
            << QList<int>{} << QList<int>{917, 911};
        // 921 and 922 share title and path, yet each is a library row and gets its own entry. The
        // five entries queued before, some of them repeated, leave no trace in the result.
        QTest::newRow("duplicates")
            << QStringList{"921|Twice|1|1|slash|music/twice.mp3|00:01", "922|Twice|1|1|slash|music/twice.mp3|00:01",
                           "923|Other|1|1|slash|music/other.mp3|00:02"}
            << QList<int>{921, 921, 923, 922, 923} << QList<int>{923, 922, 921};
        // The path must come out the same as the library item's whether or not the folder ends in
        // a slash, and also when there is no relative path to append, as for 933.
        QTest::newRow("folders with and without their slash")
            << QStringList{"931|A|1|1|plain|a.mp3|00:01", "932|B|1|1|slash|sub/b.mp3|00:02",
                           "933|C|1|1|plain|<null>|00:03"}
            << QList<int>{} << QList<int>{933, 932, 931};
        // A missing title or duration has to stay NULL and not turn into an empty text. The second
        // title holds quotes, a question mark, a semicolon and dashes, which would break a
        // statement that had the text pasted into it.
        QTest::newRow("texts as stored")
            << QStringList{"941|<null>|1|1|slash|music/untitled.mp3|<null>",
                           "942|It's 100% \"quoted\" ? ; -- é|1|1|slash|music/it's ?.mp3|1:02:03"}
            << QList<int>{941} << QList<int>{942, 941};
    }

    void playAllQueuesWhatTheLibraryItemsWould()
    {
        QFETCH(QStringList, songs);
        QFETCH(QList<int>, queuedBefore);
        QFETCH(QList<int>, expected);
        // Marking rows as removed is not enough here: the songs bring fixed ids, and the expected
        // lists hold only songs of the current data row.
        QVERIFY(m_db->exec(QStringLiteral("DELETE FROM library")));
        const QString slashFolder = m_save.path() + QLatin1Char('/');
        // Written by SQL so that the path is stored just as given, without a slash at its end.
        const int plain = m_db->sqlInsertAndGetLastId(QStringLiteral("INSERT INTO location(path) VALUES(?)"),
                                                      {m_save.filePath(QStringLiteral("plain"))});
        QVERIFY(plain > 0);
        const auto text = [](const QString &value) {
            // An invalid QVariant is bound as NULL, while an empty string would be stored as an
            // empty text.
            return value == QLatin1String("<null>") ? QVariant() : QVariant(value);
        };
        for (const QString &song : songs) {
            const QStringList f = song.split(QLatin1Char('|'));
            QCOMPARE(f.size(), 7);
            // For "gone" the id lies 1000 past the row just added, where no location exists.
            const int location = f[4] == QLatin1String("slash") ? m_location
                                 : f[4] == QLatin1String("plain") ? plain
                                                                  : plain + 1000;
            // The id goes into insert_time, and it is what entries later report as fileId. The
            // songs are written one by one in list order, because that order decides the queue,
            // not the id.
            QVERIFY(m_db->exec(QStringLiteral("INSERT INTO library(insert_time, title, filesize, format, "
                                              "medialocation, locationId, relativepath, duration, state, meta, "
                                              "playlist_head) VALUES(?, ?, 100, 'mp3', ?, ?, ?, ?, ?, '', '')"),
                               {f[0].toInt(), text(f[1]), f[2].toInt(), location, text(f[5]), text(f[6]),
                                f[3].toInt()}));
        }
        // The text "before" stands in path and title, so an entry that wrongly survived Play All
        // would differ from the reference in rows().
        for (int fileId : queuedBefore)
            QVERIFY(m_db->playlistInsert(fileId, 1, QStringLiteral("before"), QStringLiteral("before"),
                                         QString()) > 0);
        // A control entry in another category. It uses the first expected song, with 911 as a
        // fallback should the list be empty, so its file id is also one that Play All queues.
        QVERIFY(m_db->playlistInsert(expected.value(0, 911), 2, QStringLiteral("kept"), QStringLiteral("kept"),
                                     QStringLiteral("00:09")) > 0);

        // The reference: the library items written as they were read.
        const QVector<LibraryItemPtr> items = m_model->getAllLibraryMusic();
        // The reference is written before Play All runs, from items read out of the same library
        // rows.
        m_db->playlistRemoveByCategoryId(9);
        QVERIFY(m_db->playlistInsertItems(items, 9));
        // toString() gives an empty text for NULL too, so the three IS NULL columns are what tells
        // them apart. The category and entry id are not selected, as they differ between queue and
        // reference.
        const QString stored = QStringLiteral("SELECT fileId, path, title, duration, path IS NULL, title IS NULL, "
                                              "duration IS NULL FROM playlist WHERE categoryId = ? ORDER BY id");
        const auto rows = [&](int category) {
            QStringList lines;
            for (const QSqlRecord &row : Database::selectRows(m_db->getConnection(), stored, {category})) {
                QStringList values;
                for (int i = 0; i < row.count(); ++i)
                    values << row.value(i).toString();
                lines << values.join(QLatin1Char('|'));
            }
            return lines;
        };
        PlaylistLog log(m_model);

        m_model->playAllLibraryMusic(1);

        QCOMPARE(queued(1), expected);
        QCOMPARE(rows(1), rows(9));
        QCOMPARE(rows(2).size(), 1);
        // Only the beginning is compared, since the NULL flags follow. When 917 is the first
        // expected song, the line begins with "917|kept|kept|00:09".
        QVERIFY(rows(2).first().startsWith(QStringLiteral("%1|kept|kept|00:09").arg(expected.value(0, 911))));
        // Comes before items.first(), which must not be called on an empty list.
        QCOMPARE(items.size(), expected.size());
        const LibraryItemPtr first = items.first();
        QCOMPARE(log.lines, (QStringList{QStringLiteral("show"), QStringLiteral("refresh 1"),
                                         QStringLiteral("current %1 %2 %3")
                                             .arg(first->fileId)
                                             .arg(first->title, first->filePath)}));
        // Read back, entry by entry, as the reference reads.
        const QVector<PlaylistItemPtr> entries = m_model->getCategoryItems(1);
        const QVector<PlaylistItemPtr> reference = m_model->getCategoryItems(9);
        QCOMPARE(entries.size(), reference.size());
        // rows() compared the stored columns; this compares the entries as the model hands them
        // out, with the path a player would open.
        for (int i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries.at(i)->fileId, reference.at(i)->fileId);
            QCOMPARE(entries.at(i)->path, reference.at(i)->path);
            QCOMPARE(entries.at(i)->title, reference.at(i)->title);
            QCOMPARE(entries.at(i)->duration, reference.at(i)->duration);
        }
        QCOMPARE(entries.first()->path, first->filePath);
        QCOMPARE(m_model->getPlaylistItem(entries.first()->id)->fileId, first->fileId);
    }

    void playMusic()
    {
        const int queuedSong = row(QStringLiteral("Q"));
        const int newSong = row(QStringLiteral("N"));
        // Queued before the log exists, so the signals of this call do not show up in it.
        QVERIFY(m_model->addMusic(queuedSong, 1));
        PlaylistLog log(m_model);

        // Already queued: played without a word about the queue.
        m_model->playMusic(queuedSong, 1);
        QCOMPARE(log.lines, (QStringList{QStringLiteral("show"),
                                         QStringLiteral("current %1 Q %2").arg(queuedSong).arg(path("Q"))}));
        log.lines.clear();

        m_model->playMusic(newSong, 1);
        // For a song not yet queued, "add" comes between "show" and "current": the entry exists by
        // the time the song is announced. It goes to the end of the queue, behind Q.
        QCOMPARE(log.lines, (QStringList{QStringLiteral("show"), QStringLiteral("add %1").arg(newSong),
                                         QStringLiteral("current %1 N %2").arg(newSong).arg(path("N"))}));
        QCOMPARE(queued(1), (QList<int>{queuedSong, newSong}));
        QCOMPARE(m_model->getPlaylistItem(log.entries.first())->fileId, newSong);
        log.lines.clear();

        // Unknown and removed rows play nothing.
        m_model->playMusic(987654, 1);
        m_model->playMusic(row(QStringLiteral("R"), FILE_MUSIC, FILE_STATE_REMOVED), 1);
        // "show" is missing as well, so the row is found to be unplayable before the player is
        // asked to appear.
        QCOMPARE(log.lines, QStringList());
    }

    void addMusic()
    {
        const int song = row(QStringLiteral("S"));
        PlaylistLog log(m_model);

        QVERIFY(m_model->addMusic(song, 1));
        QCOMPARE(log.lines, (QStringList{QStringLiteral("show"), QStringLiteral("add %1").arg(song)}));
        log.lines.clear();

        // False means that nothing was added. The player is shown all the same, and the queue
        // keeps a single entry for the song.
        QVERIFY(!m_model->addMusic(song, 1));
        QCOMPARE(log.lines, (QStringList{QStringLiteral("show"), QStringLiteral("already %1").arg(song)}));
        log.lines.clear();

        // Quietly, as the player bar adds.
        const LibraryItemPtr item = m_db->libraryGetByFileId(song);
        // The last argument silences only the "already" signal; "show" is still sent and the
        // result is still false.
        QVERIFY(!m_model->addMusic(item, 1, false));
        QCOMPARE(log.lines, QStringList{QStringLiteral("show")});
        log.lines.clear();

        // Another category is another queue.
        QVERIFY(m_model->addMusic(item, 2, true));
        QVERIFY(!m_model->addMusic(987654, 1));
        QVERIFY(!m_model->addMusic(LibraryItemPtr(), 1, true));
        // These two lines belong to the addition in category 2. The unknown id and the null item
        // return false without a signal.
        QCOMPARE(log.lines, (QStringList{QStringLiteral("show"), QStringLiteral("add %1").arg(song)}));
        QCOMPARE(queued(1), QList<int>{song});
        QCOMPARE(queued(2), QList<int>{song});
    }

    void removeMusicLeavesEveryCategory()
    {
        const int song = row(QStringLiteral("S"));
        const int other = row(QStringLiteral("O"));
        QVERIFY(m_model->addMusic(song, 1));
        QVERIFY(m_model->addMusic(other, 1));
        QVERIFY(m_model->addMusic(song, 3));
        PlaylistLog log(m_model);

        m_model->removeMusic(song);

        // One signal although two entries went, one in category 1 and one in category 3: it names
        // the song, not the entry.
        QCOMPARE(log.lines, QStringList{QStringLiteral("remove %1").arg(song)});
        QCOMPARE(queued(1), QList<int>{other});
        QCOMPARE(queued(3), QList<int>());
    }

    void clearAllMusicsAlwaysHidesThePlayer()
    {
        PlaylistLog log(m_model);
        m_model->clearAllMusics(1);
        // The category was empty, and both signals are sent even so.
        QCOMPARE(log.lines, (QStringList{QStringLiteral("clear 1"), QStringLiteral("hide")}));
        log.lines.clear();

        const int song = row(QStringLiteral("S"));
        QVERIFY(m_model->addMusic(song, 1));
        QVERIFY(m_model->addMusic(song, 2));
        log.lines.clear();
        m_model->clearAllMusics(1);
        QCOMPARE(log.lines, (QStringList{QStringLiteral("clear 1"), QStringLiteral("hide")}));
        QCOMPARE(queued(1), QList<int>());
        QCOMPARE(queued(2), QList<int>{song});
    }

    void playStates()
    {
        PlaylistLog log(m_model);
        m_model->operateMusicState(7, true);
        m_model->operateMusicState(7, false);
        m_model->notifyMusicPlayState(8, Playlist::StoppedState);
        m_model->notifyMusicPlayState(8, Playlist::PausedState);
        // True asks for state 1 and false for state 2. The wish and the report travel as separate
        // signals, so a receiver can tell a command from the player's own news.
        QCOMPARE(log.lines, (QStringList{"ask 7 1", "ask 7 2", "state 8 0", "state 8 2"}));
        // Queued receivers get the state too.
        QObject receiver;
        // No state used here has the value -1, so it means that nothing has arrived.
        int received = -1;
        // A queued connection copies its arguments into an event, which works only for types known
        // to Qt's meta-type system. The direct connections of the log would not notice if the enum
        // were unknown there.
        connect(m_model, &Playlist::sMediaStateChanged, &receiver,
                [&](int, Playlist::PlaylistState state) { received = state; }, Qt::QueuedConnection);
        m_model->notifyMusicPlayState(9, Playlist::PlayingState);
        QTRY_COMPARE(received, 1);
    }

    void orderingHelperSortsLargestFirst()
    {
        QList<PlaylistIndex_t> pairs{{0, 3}, {1, 9}, {2, 5}};
        std::sort(pairs.begin(), pairs.end(), playlistIndex_comp_desc);
        // The second number decides: 9, 5, 3. The first one travels along, so it still tells where
        // each pair stood.
        QCOMPARE(pairs, (QList<PlaylistIndex_t>{{1, 9}, {2, 5}, {0, 3}}));
    }

    void songOfTheLyricsWorkspace()
    {
        // The workspace registers a local song as a library item of kind
        // 0x11, its path as the source link, and queues or plays it by its
        // row id once the row is stored. The song plays from its own file.
        DataManage *model = DataManage::Instance(this);
        const QString song = m_save.filePath(QStringLiteral("Local.flac"));
        // An empty file is enough, as the test checks paths and signals and decodes no sound.
        QFile songFile(song);
        QVERIFY(songFile.open(QIODevice::WriteOnly));
        songFile.close();
        const LibraryItemPtr item = model->insertLibraryWithSnapshot(
            QString(), QString(), 0, 0, 0, QStringLiteral("Local"), 0, QStringLiteral("00:05"),
            QString(), song, QStringLiteral("mp3"), StoragePath::Instance()->path(false),
            FILE_DOWNLOADING_MUSIC, 1, QString(), false, QString());
        QVERIFY(item && item->fileId > 0);
        // The model looks the song up by its id in the database, so the row has to be written
        // before playMusic().
        QVERIFY(m_db->flush(30000));
        PlaylistLog log(m_model);

        // The log now holds "show", "add" and "current", and the addMusic() after it appends
        // "show" and "already". The indexes below rely on this.
        m_model->playMusic(item->fileId, 1);
        QVERIFY(!m_model->addMusic(item->fileId, 1));

        QCOMPARE(queued(1), QList<int>{item->fileId});
        QCOMPARE(m_db->libraryGetBySourceUrl(song)->fileId, item->fileId);
        QCOMPARE(log.lines.value(1), QStringLiteral("add %1").arg(item->fileId));
        // The path announced is that of the source file. It is not built from the save folder and
        // a relative path, as it is for a finished song.
        QCOMPARE(log.lines.value(2), QStringLiteral("current %1 Local %2").arg(item->fileId).arg(song));
        QCOMPARE(m_model->getCategoryItems(1).first()->path, song);
        QCOMPARE(log.lines.last(), QStringLiteral("already %1").arg(item->fileId));
        // Not a finished song: "Play All" leaves it out.
        QVERIFY(m_model->getAllLibraryMusic().isEmpty());
        DataManage::DeleteInstance();
    }
};

SONGVANE_TEST_MAIN(TestPlaylist)
#include "tst_playlist.moc"
