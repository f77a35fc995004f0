#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

// The record of one search hit of a result tab: the fields the result rows
// show and download, read once from the hit's JSON, and the state of the hit
// that must outlive its row widget (check state, downloaded flag, the answer
// of the hit's own parse request). Result lists keep only a window of row
// widgets and rebuild them while the user scrolls; the record stays in the
// tab's SearchCache under the hit's uuid.
//
// The search hit JSON, as the whole system reads it (every value read with
// the JSON value's own conversion, so no key is required and a key of
// another JSON type reads as false, 0 or ""):
//   "isParsed" bool, "bit" int (2 video, 4 picture), "download_info" object
//   {"videos": [...], "images": [...]} whose entries carry "ext",
//   "fileSize", "formatNote" and "url" strings (and "hd", "audio_exist",
//   "orgin_audio_url" for the quality list); "title", "thumbnail", "url",
//   "format", "duration", "formatNote", "fileSize", "ext" strings;
//   "id", "publishedAt", "description", "player", "viewCount", "creator"
//   strings and "is_short" bool, read by the page's row creation;
//   "isShort" bool, "searchType" string, "playlistTitle" string, "isChecked"
//   bool and "uuid" int, stamped by the search page before it caches the
//   hit; "row" int, stamped by the cache (1-based position in the tab).
//
// Ownership: the tab's SearchCache owns the records it holds and releases
// them by deferred deletion when it is cleared or destroyed; rows hold their
// record through a guarded pointer and never delete it. GUI thread only.
class ListItemPrivateData : public QObject
{
    Q_OBJECT
public:
    // The creation values below, then analysisJson(hit). Callers pass no
    // parent.
    explicit ListItemPrivateData(const QJsonObject &hit, QObject *parent = nullptr);

    // Reads the hit into the fields: every field with a key is overwritten,
    // a key that is missing or of another JSON type giving false, 0 or "".
    // Only a hit with "isParsed" takes "download_info" (its "videos" for bit
    // 2, its "images" for bit 4) and, from its last entry, `downloadUrl`.
    void analysisJson(const QJsonObject &hit);

    // Plain assignments of one field; no signal.
    void setTitle(const QString &value) { title = value; }
    void setDuration(const QString &value) { duration = value; }
    void setThumbnail(const QString &value) { thumbnail = value; }
    void setUrl(const QString &value) { url = value; }
    void setPlayer(const QString &value) { player = value; }
    void setFormat(const QString &value) { format = value; }
    void setViewLabel(const QString &value) { viewLabel = value; }
    void setBit(int value) { bit = value; }
    void setIsParsed(bool value) { isParsed = value; }
    void setFormatNote(const QString &value) { formatNote = value; }
    void setFileSize(const QString &value) { fileSize = value; }
    void setExt(const QString &value) { ext = value; }
    void setDownloadInfo(const QJsonArray &value) { downloadInfo = value; }
    void setParseCallbackId(int value) { parseCallbackId = value; }

    // Sets `isChecked`, ends `followsSelectAll` for good and emits
    // sChecked, also when the value did not change.
    void setChecked(bool checked);

    // True when `parseResponse` is a JSON object whose "code"."error" is
    // "0000"; false for anything else, an empty answer included.
    bool isParse() const;
    // false forgets the parse answer; true changes nothing.
    void setParse(bool parsed);

public slots:
    // Keeps the answer of the record's own parse request (`parseCallbackId`)
    // and passes it on through sParseUtubedlUrl; answers to other call ids
    // are ignored.
    void onParseUtubedlUrl(int callbackId, int httpcode, QString response, int page, int downloadIdx);
    // `isDownloaded` = whether the download library holds a finished
    // download of `url` in the media kind of `format`.
    void onUpdateRepeatDownState(QString downloadFormat);

signals:
    void sChecked(bool checked);
    void sParseUtubedlUrl(int callbackId, int httpcode, QString response, int page, int downloadIdx);

public:
    bool isParsed = false;         // "isParsed": the hit carries its download entries
    bool isChecked = true;         // "isChecked": check state in batch mode
    // True until setChecked is first called: a new standard row then takes
    // the page's select-all state instead of `isChecked`.
    bool followsSelectAll = true;
    bool isShort = false;          // "isShort": a short clip
    bool isDownloaded = false;     // the library holds a finished download of `url`
    int bit = 0;                   // "bit": media kind, 2 video, 4 picture
    int parseCallbackId = -1;      // call id of the row's parse request for this hit
    QString thumbnail;             // "thumbnail"
    QString title;                 // "title", white space simplified
    QString duration;              // "duration"
    QString url;                   // "url": the page link that is parsed and downloaded
    QString player;                // embed-player text; only setPlayer writes it
    QString format;                // "format"
    QString downloadUrl;           // parsed hit: "url" of the last download entry
    QString formatNote;            // "formatNote"
    QString fileSize;              // "fileSize"
    QString ext;                   // "ext"
    QString playlistTitle;         // "playlistTitle", stamped by the page
    QString searchType;            // "searchType", stamped by the page
    QString parseResponse;         // last answer to `parseCallbackId`
    QString viewLabel;             // only setViewLabel writes it; nothing reads it
    QJsonArray downloadInfo;       // parsed hit: "download_info"."videos" or "images"
};
