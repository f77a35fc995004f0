#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A lyric file the tag writer wrote beside a song, as the database keeps
// it: where it is and what the write put there (its size and the SHA-256
// digest of its bytes), so that a later write can tell whether the file
// still holds what the application wrote.
struct WrittenLyricFile
{
    QString path;
    qint64 size = 0;
    QByteArray sha256;
};
