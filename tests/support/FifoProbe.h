#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

// A FIFO in a folder of the test's that tells whether anything opened it for
// reading, for texts that name a file the program must never read (an
// "<img src=...>" in a server's message). A writer thread waits in open()
// until a reader comes; the reader's open() returns together with it, and the
// reader sees the end of the file only once the writer has noted the open and
// closed its end; then the writer waits for the next reader. So once the
// program's call has returned, opened() is exact, without any waiting, and a
// program that does read the FIFO gets an empty file instead of blocking.
// The destructor lets the writer go (it holds the reading end open itself,
// which does not count, until the writer is gone) and joins it.
class FifoProbe
{
public:
    explicit FifoProbe(const QString &folder, const QString &name = QStringLiteral("cover.png"))
        : m_path(QDir(folder).filePath(name))
    {
        m_made = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
        if (!m_made)
            return;
        m_writer = std::thread([this] {
            const QByteArray path = QFile::encodeName(m_path);
            for (;;) {
                const int fd = ::open(path.constData(), O_WRONLY);
                const bool releasing = m_releasing.load();
                if (!releasing)
                    m_opened.store(true);
                if (fd >= 0)
                    ::close(fd);
                if (releasing || fd < 0)
                    return;
            }
        });
    }

    ~FifoProbe()
    {
        if (!m_made)
            return;
        m_releasing.store(true);
        // A reader that does not wait, kept until the writer is gone: its
        // open() returns with it, now or when it comes back for the next one.
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
        m_writer.join();
        if (fd >= 0)
            ::close(fd);
        QFile::remove(m_path);
    }

    FifoProbe(const FifoProbe &) = delete;
    FifoProbe &operator=(const FifoProbe &) = delete;

    bool made() const { return m_made; }
    QString path() const { return m_path; }
    bool opened() const { return m_opened.load(); }

private:
    QString m_path;
    bool m_made = false;
    std::atomic<bool> m_releasing{false};
    std::atomic<bool> m_opened{false};
    std::thread m_writer;
};

} // namespace TestSupport
