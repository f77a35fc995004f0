#pragma once

#include <QString>
#include <QtGlobal>

// One library row waiting in the database's insert queue. A record without
// a row id (insert_time 0) is the queue's "nothing queued" value; a record
// with one is written whatever its texts, an empty source link included (a
// download asked for by its media link alone has none).
struct LibraryInfoStruct
{
    QString snapshot;
    QString favicon;
    int quality = 0;        // fills quality and spec_quality
    int has_cc = 0;
    int hide_snapshot = 0;  // show_snapshot is stored inverted: 1 when this is 0
    QString title;
    qint64 filesize = 0;
    QString format;
    QString meta;
    int medialocation = 0;  // FILE_TYPE bits
    int locationId = 0;
    QString relativepath;
    QString duration;
    QString downloadUrl;    // plain text here, enciphered when written
    QString sourceUrl;
    int is_batch = 0;
    int state = 0;          // FILE_STATE
    QString playlist_head;
    int insert_time = 0;    // the row id

    bool isEmpty() const { return insert_time == 0; }
};
