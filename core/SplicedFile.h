#pragma once

#include "core/FileHelpers.h"

#include <QFile>
#include <QIODevice>
#include <QVector>

// A file read as if the splices were made to it, without writing anything:
// a random-access, read-only device whose bytes are the file's, but where a
// splice takes `removed` bytes from its `offset` on out and puts `inserted`
// in their place. The file is opened once and read only where the device is
// read. Splices lie in the order of their offsets, inside the file, and do
// not overlap; others make open() fail. Not shared between threads; any
// thread.
class SplicedFile : public QIODevice
{
    Q_OBJECT

public:
    SplicedFile(const QString &path, const QVector<FileSplice> &splices, QObject *parent = nullptr);
    ~SplicedFile() override;

    // Opens the file; only QIODevice::ReadOnly is taken.
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    // A run of the device's bytes: from the file at `fileOffset`, or from
    // `bytes` (fileOffset -1).
    struct Piece
    {
        qint64 start = 0; // in the device
        qint64 length = 0;
        qint64 fileOffset = -1;
        QByteArray bytes;
    };

    QFile m_file;
    QVector<FileSplice> m_splices;
    QVector<Piece> m_pieces;
    qint64 m_size = 0;
};
