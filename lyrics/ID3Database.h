#pragma once

#include <QMap>
#include <QString>

class ID3Info;

// The tag cache: tag values per audio file in the table `id3_files` of the
// application's database, keyed by the file's path and trimmed oldest first.
// No state of its own: every operation works on Database::Instance(), on its
// main connection (Qt's default connection) or on the calling thread's
// connection. Failures are reported through return values only.
// GUI thread.
class ID3Database
{
public:
    ID3Database() = delete;

    // Creates the table unless the main connection lists it already; false
    // only when the CREATE statement ran and failed.
    static bool createID3Table();
    // Whether the main connection's user tables include `name` exactly; false
    // (with a warning) when that connection is not open.
    static bool isTableExists(const QString &name);
    // Rows of the table; -1 when they cannot be counted.
    static int getID3RecordCount();
    // One row; nothing is stored for an empty path. `trackNumber` is "3/12",
    // "3" or "".
    static bool insertID3Record(QString title, QString duration, QString date, QString artist,
                                QString album, QString filePath, QString coverPath, QString genre,
                                QString trackNumber);
    // Deletes the `n` oldest rows (at most as many as there are); nothing when
    // the rows cannot be counted.
    static bool removeFrontRecords(int n);
    // Empties the table and restarts its row numbers, in one transaction.
    static bool removeAllID3Records();
    // Every row as a new record, keyed by file path; of two rows with one
    // path the later wins. The caller owns the records.
    static QMap<QString, ID3Info *> getAllID3Records();
};
