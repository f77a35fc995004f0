#pragma once

#include <QByteArray>
#include <QString>

#include <tiostream.h>

// A file TagLib reads and writes through, which checks every write. TagLib's
// own file stream ignores what a write returns: on a full disk it goes on,
// and the file it saves is cut short while the save reports success. Here a
// write, move or cut that does not go through whole is recorded, every later
// change is refused, and close() tells. The stream may also start further in
// the file (`start`): TagLib then sees only the bytes from there on and never
// touches those in front (an ID3v2 tag in front of a FLAC stream).
//
// TagLib's files take the stream by pointer and leave it to its owner: make
// the stream first, let the TagLib file go, then close() the stream. Not
// shared between threads; any thread.
class CheckedFileStream : public TagLib::IOStream
{
public:
    // Opens the file at `name` (its name in the file system's encoding) for
    // reading and writing.
    explicit CheckedFileStream(const QByteArray &name, qint64 start = 0);
    ~CheckedFileStream() override;

    CheckedFileStream(const CheckedFileStream &) = delete;
    CheckedFileStream &operator=(const CheckedFileStream &) = delete;

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector &data) override;
    void insert(const TagLib::ByteVector &data, unsigned long start = 0, unsigned long replace = 0) override;
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override;
    bool isOpen() const override;
    void seek(long offset, Position p = Beginning) override;
    long tell() const override;
    long length() override;
    void truncate(long length) override;

    // Whether a change has failed so far.
    bool failed() const { return !m_error.isEmpty(); }

    // Closes the file. True when it was opened, every change went through
    // whole and the file is exactly as long as they made it; false, with the
    // reason in *error, otherwise.
    bool close(QString *error);

private:
    bool fail(const QString &what);
    // Reads or writes at an offset of the file itself (not of the stream);
    // the bytes read, -1 on an error.
    qint64 readAt(qint64 offset, char *data, qint64 size);
    bool writeAt(qint64 offset, const char *data, qint64 size);
    // Moves the bytes from `from` to the end of the file to `to`, in the
    // order that never overwrites a byte before it was moved.
    bool moveTail(qint64 from, qint64 to);
    bool cut(qint64 size);

    QByteArray m_name;
    int m_fd = -1;
    qint64 m_start = 0;    // where the stream starts in the file
    qint64 m_position = 0; // in the stream
    qint64 m_size = 0;     // of the file, as the changes so far made it
    QString m_error;
};
