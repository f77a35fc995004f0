/*
 * Carries messages over two descriptors and runs the reader's request loop. receive() feeds bytes
 * to the incoming parser until a message is whole, and send() writes one encoded message. Requests
 * are served one at a time, so a handler that calls ask() takes the next incoming message as its
 * reply.
 */
#include "reader/ReaderChannel.h"

#include <cerrno>
#include <exception>
#include <vector>

#include <unistd.h>

namespace reader {

bool Channel::receive(Message *message)
{
    std::vector<char> buffer;
    for (;;) {
        // Tried before reading: an earlier read may have brought several messages, and read()
        // could block while one is already here.
        if (m_incoming.take(message))
            return true;
        if (m_incoming.broken())
            return false;
        if (buffer.empty())
            buffer.resize(65536);
        const ssize_t got = ::read(m_in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        m_incoming.feed(buffer.data(), std::size_t(got));
    }
}

bool Channel::send(const Message &message)
{
    std::string wire;
    if (!encode(message, &wire))
        return false;
    // write() may take only a part of the message; sent marks where the next call goes on.
    std::size_t sent = 0;
    while (sent < wire.size()) {
        const ssize_t written = ::write(m_out, wire.data() + sent, wire.size() - sent);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        sent += std::size_t(written);
    }
    return true;
}

bool Channel::ask(const Message &question, Message *reply)
{
    return send(question) && receive(reply);
}

int serve(Channel &channel, const std::map<std::string, Handler> &handlers,
          const std::function<void()> &afterAnswer)
{
    Message request;
    while (channel.receive(&request)) {
        {
            const auto handler = handlers.find(request.kind());
            Message answer("error");
            if (handler == handlers.end()) {
                answer.set("why", "no such request");
            } else {
                try {
                    answer = handler->second(request, channel);
                } catch (const std::exception &) {
                    // Out of memory half-way through (its address-space
                    // limit), or worse: the reader ends unanswered, and the
                    // application starts a fresh one for the next request.
                    return 3;
                }
            }
            // An answer that encode() refuses has put no byte on the wire, so a short error can
            // take its place. On a broken pipe that second send fails too.
            if (!channel.send(answer)) {
                Message tooLarge("error");
                tooLarge.set("why", "the answer is larger than a message may be");
                if (!channel.send(tooLarge))
                    return 1;
            }
        }
        request = Message();
        if (afterAnswer)
            afterAnswer();
    }
    return 0;
}

} // namespace reader
