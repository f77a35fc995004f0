#pragma once

#include "core/QAESEncryption.h"
#include "core/StoragePath.h"
#include "data/Database.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// The statement the library benchmarks fill the library table with: one
// finished MP3 song a row, bound with insert_time, title, sourceUrl,
// locationId and relativepath in that order.
inline QString benchLibraryInsert()
{
    return QStringLiteral(
        "INSERT INTO library(insert_time, title, filesize, downloadUrl, sourceUrl, format, medialocation, "
        "locationId, duration, createtm, relativepath, state, quality, show_snapshot, meta, playlist_head) "
        "VALUES(?, ?, 4000000, '', ?, 'mp3', 1, ?, '03:21', '2024/05/01 10:00', ?, 3, 320, 0, '{}', '')");
}

// A media link as video and music sites hand them out: some 700
// characters, most of them signed query parameters; `i` makes it the
// row's own.
// benchLibraryInsert with the format and the kind (medialocation) bound
// after the title's page link: insert_time, title, sourceUrl, format,
// medialocation, locationId, relativepath.
inline QString benchLibraryInsertOfKind()
{
    return QStringLiteral(
        "INSERT INTO library(insert_time, title, filesize, downloadUrl, sourceUrl, format, medialocation, "
        "locationId, duration, createtm, relativepath, state, quality, show_snapshot, meta, playlist_head) "
        "VALUES(?, ?, 4000000, '', ?, ?, ?, ?, '03:21', '2024/05/01 10:00', ?, 3, 320, 0, '{}', '')");
}

inline QString benchMediaLink(int i)
{
    QString link = QStringLiteral("https://media.example/videoplayback?expire=1700000000&id=o-%1&itag=140"
                                  "&source=site&requiressl=yes&mime=audio%2Fmp4&gir=yes&clen=4000000&dur=201.120"
                                  "&lmt=1699990000000000&keepalive=yes&fexp=24007246&c=WEB&n=AbCdEfGhIjKlMn")
                       .arg(i);
    link += QStringLiteral("&ip=203.0.113.7&initcwndbps=1250000&mh=Ab&mm=31%2C26&mn=sn-abc%2Csn-def&ms=au%2Conr"
                           "&mv=m&mvi=3&pl=24");
    link += QStringLiteral("&sparams=expire%2Cid%2Citag%2Csource%2Crequiressl%2Cmime%2Cgir%2Cclen%2Cdur%2Clmt&sig=");
    for (int part = 0; part < 8; ++part)
        link += QStringLiteral("%1").arg(quint64(i + 1) * 0x9E3779B97F4A7C15ull + quint64(part) * 0x632BE59BD9B4E019ull,
                                         16, 16, QLatin1Char('0'));
    link += QStringLiteral("&lsparams=mh%2Cmm%2Cmn%2Cms%2Cmv%2Cmvi%2Cpl%2Cinitcwndbps&lsig=");
    for (int part = 0; part < 6; ++part)
        link += QStringLiteral("%1").arg(quint64(i + 7) * 0xD6E8FEB86659FD93ull + quint64(part), 16, 16, QLatin1Char('0'));
    return link;
}

// Fills the library of the home in use (TestEnvironment::useHome, with the
// application object made) as a user's long download history has it:
// `records` finished MP3 songs, their (empty) files under the save folder
// in `folders` folders, each row with a media link of its own
// (benchMediaLink), stored enciphered as the insert worker writes it, and
// the creation time as SQLite writes it. The write-ahead log is
// checkpointed at the end, so a start in this home finds the rows in the
// database file. False when a row or a file could not be written.
inline bool fillBenchLibrary(const QString &home, int records, int folders)
{
    const QString save = home + QStringLiteral("/Downloads/Songvane/");
    QDir().mkpath(save);
    const int location = StoragePath::Instance()->useLocationAndGetId(save);
    QSqlDatabase db = Database::Instance()->getConnection();
    db.transaction();
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO library(insert_time, title, filesize, downloadUrl, sourceUrl, format, medialocation, "
        "locationId, duration, createtm, relativepath, state, quality, show_snapshot, meta, playlist_head) "
        "VALUES(?, ?, 4000000, ?, ?, 'mp3', 1, ?, '03:21', '2024-05-01 10:00:00', ?, 3, 320, 0, '{}', '')"));
    for (int i = 0; i < records; ++i) {
        const QString folder = QStringLiteral("music/list %1").arg(i % folders);
        if (i < folders)
            QDir().mkpath(save + folder);
        const QString relative = QStringLiteral("%1/song %2.mp3").arg(folder).arg(i);
        query.addBindValue(i + 1);
        query.addBindValue(QStringLiteral("Song %1 - Artist %2").arg(i).arg(i % 977));
        query.addBindValue(aes_encoder(benchMediaLink(i), Database::kLinkKey));
        query.addBindValue(QStringLiteral("https://page.example/%1").arg(i));
        query.addBindValue(location);
        query.addBindValue(relative);
        if (!query.exec())
            return false;
        QFile file(save + relative);
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return db.commit() && QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}
