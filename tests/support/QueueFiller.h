#pragma once

#include <QFile>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// Connections that fill a listening server's queue of connections waiting
// to be accepted, as clients knocking at a server held still fill it;
// closed with it (or by closeAll(), which lets a server that accepts again
// take new ones at once).
class QueueFiller
{
public:
    QueueFiller() = default;
    ~QueueFiller() { closeAll(); }
    QueueFiller(const QueueFiller &) = delete;
    QueueFiller &operator=(const QueueFiller &) = delete;

    void closeAll()
    {
        for (const int fd : m_fds)
            ::close(fd);
        m_fds.clear();
    }

    // Connects to the local socket `path` until the kernel refuses for a
    // full queue (EAGAIN); false when it never does.
    bool fillLocal(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (name.size() >= int(sizeof address.sun_path))
            return false;
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        for (int waiting = 0; waiting < 256; ++waiting) {
            const int fd = add(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
            if (fd < 0)
                return false;
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
                return errno == EAGAIN;
        }
        return false;
    }

    // Connects to the loopback port `port` until a connection is no longer
    // answered: the queue is full, and the kernel drops what comes.
    bool fillTcp(quint16 port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        for (int waiting = 0; waiting < 256; ++waiting) {
            const int fd = add(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
            if (fd < 0)
                return false;
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
                continue;
            if (errno != EINPROGRESS)
                return false;
            // The loopback interface answers at once while there is room:
            // the bound only ends a wait whose answer never comes.
            pollfd answered{fd, POLLOUT, 0};
            if (::poll(&answered, 1, 1000) == 0)
                return true;
        }
        return false;
    }

private:
    int add(int fd)
    {
        if (fd >= 0)
            m_fds.push_back(fd);
        return fd;
    }

    std::vector<int> m_fds;
};
