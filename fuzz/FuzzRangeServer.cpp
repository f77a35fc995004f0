/*
 * Answers HTTP requests on a loopback port from a thread of its own, making up the file's bytes
 * from their positions instead of storing them. serve() sets the file and script under the mutex
 * that the thread takes to read them. The thread accepts one connection at a time, reads the
 * request head, takes a script step if a range was asked for, and turns range and step into
 * status, bounds and body. Connections are answered in turn, so steps are used in the order ranged
 * requests are read.
 */
#include "fuzz/FuzzRangeServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Bodies are never longer than this: a reader keeps a MiB at most.
const uint64_t kMaxBody = (1u << 20) + 4096;

bool sendAll(int socket, const char *data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a reader that hung up early into an error here; SIGPIPE would end the
        // whole process.
        const ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

FuzzRangeServer::FuzzRangeServer()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays zero, so the kernel picks a free one and getsockname() reads it back for
    // url().
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(m_listener, 16) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("fuzz range server");
        std::abort();
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

// On Linux the shutdown wakes a thread blocked in accept(), which ends run() and lets the join
// return.
FuzzRangeServer::~FuzzRangeServer()
{
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    m_thread.join();
}

std::string FuzzRangeServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/file.bin";
}

void FuzzRangeServer::serve(uint64_t fileSize, uint8_t seed, std::vector<Step> script)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_size = fileSize;
    m_seed = seed;
    m_script = std::move(script);
    m_next = 0;
}

uint8_t FuzzRangeServer::byteAt(uint64_t pos, uint8_t seed)
{
    // Folding in the high bits makes far-apart positions differ too. With seed 0, position 0 gives
    // 0 and position 1 gives 0x9E.
    const uint64_t mixed = (pos ^ (pos >> 13) ^ (pos >> 29) ^ (pos >> 47)) * 0x9E3779B97F4A7C15ull;
    return uint8_t((mixed >> 56) ^ seed);
}

FuzzRangeServer::Step FuzzRangeServer::nextStep()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_next < m_script.size() ? m_script[m_next++] : Step{};
}

void FuzzRangeServer::run()
{
    for (;;) {
        const int socket = ::accept(m_listener, nullptr, nullptr);
        if (socket < 0)
            return;
        answer(socket);
        ::close(socket);
    }
}

void FuzzRangeServer::answer(int socket)
{
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, size_t(n));
    }
    uint64_t size, first = 0, last = UINT64_MAX;
    uint8_t seed;
    {
        // This lock must end before nextStep(), which takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        size = m_size;
        seed = m_seed;
    }
    const size_t range = request.find("Range: bytes=");
    const bool ranged = range != std::string::npos;
    if (ranged) {
        unsigned long long a = 0, b = 0;
        // "bytes=100-" fills only the first number, leaving the end open.
        const int got = std::sscanf(request.c_str() + range, "Range: bytes=%llu-%llu", &a, &b);
        first = a;
        last = got == 2 ? b : UINT64_MAX;
    }
    const Step step = ranged ? nextStep() : Step{Answer::WholeFile, 0};
    // INT64_MIN has no positive counterpart, so it counts as 0.
    const uint64_t amount = uint64_t(std::llabs(step.amount == INT64_MIN ? 0 : step.amount));

    int status = 206;
    bool contentRange = true;
    uint64_t from = first, to = std::min(last, size ? size - 1 : 0);  // inclusive
    uint64_t cut = 0;  // bytes the body lacks of its Content-Length
    switch (step.answer) {
    case Answer::Honest: break;
    case Answer::Shifted:
        // Asked for 100-199 with a shift of -30, this answers 70-169; a shift below zero stops at
        // byte 0.
        from = step.amount < 0 ? (first > amount ? first - amount : 0) : first + amount;
        to = from + (last - first < kMaxBody ? last - first : kMaxBody);
        break;
    // At least one byte stays: 0-99 less 30 is 0-69, less 200 is 0-0.
    case Answer::Short: to = to > from + amount ? to - amount : from; break;
    case Answer::Long: to = std::min(to + std::min(amount, kMaxBody), size ? size - 1 : 0); break;
    case Answer::NoContentRange: contentRange = false; break;
    case Answer::WholeFile:
        status = 200;
        from = 0;
        to = size ? size - 1 : 0;
        break;
    case Answer::CutBody: cut = 1 + amount % 65536; break;
    case Answer::NotSatisfiable: status = 416; break;
    default: status = 500; break;
    }
    // An empty file ends up here for any range, since even byte 0 lies past its end.
    if (status == 206 && (from >= size || from > to))
        status = 416;
    if (status == 206 || status == 200)
        to = std::min({to, size ? size - 1 : 0, from + kMaxBody - 1});
    const uint64_t length = (status == 206 || (status == 200 && size > 0)) ? to - from + 1 : 0;

    std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 206 ? " Partial Content" : " Answer")
                       + "\r\nConnection: close\r\n";
    if (status == 206 && contentRange)
        head += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(to) + "/"
                + std::to_string(size) + "\r\n";
    if (status == 416)
        head += "Content-Range: bytes */" + std::to_string(size) + "\r\n";
    head += "Content-Length: " + std::to_string(length) + "\r\n\r\n";
    if (!sendAll(socket, head.data(), head.size()))
        return;
    // A cut as long as the body or longer sends the head alone.
    const uint64_t sent = length > cut ? length - cut : 0;
    std::string body;
    body.resize(size_t(sent));
    for (uint64_t i = 0; i < sent; ++i)
        body[size_t(i)] = char(byteAt(from + i, seed));
    sendAll(socket, body.data(), body.size());
}
