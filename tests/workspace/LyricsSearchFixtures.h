#pragma once

// What the lyrics search page tests share: songs and "/songs" pages, the
// lyrics server's answers, the lyrics folder the saves go to, and reading
// back the saved lyric files.

#include "core/Config.h"
#include "core/GAnalytics.h"
#include "core/StoragePath.h"
#include "lyrics/_SONG_INFO.h"
#include "tests/lyrics/MatchReports.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace LyricsSearchFixtures {

const QString kSongsPath = QStringLiteral("/lyrics/songs");
const QString kLyricsPath = QStringLiteral("/lyrics/lyrics");
const QString kSuggestionPath = QStringLiteral("/musicbrainz/ws/2/recording/");
const QString kCollectPath = QStringLiteral("/analytics/mp/collect");
const QString kSearchLogPath = QStringLiteral("/api/win/songvane/searchLog");
const QString kMarker = QStringLiteral("No Lyrics Available");
const QByteArray kBom("\xEF\xBB\xBF");

inline _SONG_INFO song(const QString &title, const QString &plain = QString(), const QString &synced = QString())
{
    _SONG_INFO info;
    info.id = 1;
    info.artists = QStringLiteral("Ann, Bo");
    info.fullTitle = title;
    info.album = QStringLiteral("Album");
    info.durationSec = 205;
    info.plainLyrics = plain;
    info.syncedLyrics = synced;
    info.songInfo = QStringLiteral("key-") + title;
    return info;
}

// One "/songs" row.
inline QJsonObject songRow(const QString &key, int index)
{
    return QJsonObject{{"id", QString::number(index)},
                       {"title", key},
                       {"album", "Album"},
                       {"format duration", "03:25"},
                       {"full_title", "Song " + key},
                       {"artist", QJsonArray{"Ann"}},
                       {"duration", 205000},
                       {"song_info", key}};
}

// A "/songs" page of `count` rows named prefix1, prefix2, ...
inline QByteArray songsPage(const QString &prefix, int count)
{
    QJsonArray rows;
    for (int i = 1; i <= count; ++i)
        rows.append(songRow(prefix + QString::number(i), i));
    return envelope(rows);
}

inline QByteArray lyricsAnswer(const QString &plain, const QString &synced)
{
    return envelope(QJsonObject{{"plainLyrics", plain}, {"syncedLyrics", synced}});
}

// Saves go into `folder` as LRC, without the first-save settings dialog.
inline void useLyricsFolder(const QString &folder)
{
    StoragePath::Instance()->useLocationAndGetId(folder);
    Config::Instance()->setNoInitDownloadLRC(true);
    Config::Instance()->setConfigKeyValue(QStringLiteral("settings_download_format"), QStringLiteral("Lrc"));
}

inline QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Analytics posted every 10 ms to the test server's collector, where
// analyticsEvents() counts them.
inline void collectAnalytics()
{
    GAnalytics::instance()->setClientID(QStringLiteral("{test}"));
    GAnalytics::instance()->setSendInterval(10);
    GAnalytics::instance()->enable(true);
}

// Analytics events queued by earlier tests are still being posted one by
// one; they are let through and forgotten with the rest of the server's log
// before a test counts its own.
inline void drainAnalytics(TestHttpServer &server)
{
    int seen = -1;
    while (seen != server.requestCount(kCollectPath)) {
        seen = server.requestCount(kCollectPath);
        QTest::qWait(150);
    }
    server.clearRequests();
}

} // namespace LyricsSearchFixtures
