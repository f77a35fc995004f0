#pragma once

#include "core/MessageReader.h"
#include "core/ReaderMessage.h"

#include <functional>
#include <map>
#include <string>

// The reader's side of its pipe to the application: requests come on one
// descriptor (standard input), answers go out on another (standard output).
// What comes in is read as untrusted: sizes capped and checked
// (core/ReaderMessage.h).
namespace reader {

class Channel
{
public:
    Channel(int in, int out) : m_in(in), m_out(out) {}

    // The next message; false at the end of input or for a malformed one.
    bool receive(Message *message);
    bool send(const Message &message);
    // Asks the application a question (see isQuestion) and waits for its
    // reply; false when the channel broke.
    bool ask(const Message &question, Message *reply);

private:
    int m_in;
    int m_out;
    MessageReader m_incoming;
};

// Answers one request. A handler may ask the application questions of its
// own on the channel before it answers (the "read" of a remote answer's
// bytes).
using Handler = std::function<Message(const Message &request, Channel &channel)>;

// Serves requests until the input ends: each is answered by the handler of
// its kind, a kind without one by an "error" message; a handler that throws
// (out of memory under the reader's limit) ends the serving unanswered.
// `afterAnswer`, where given, runs once each answer is sent and freed.
// Returns the process's exit code.
int serve(Channel &channel, const std::map<std::string, Handler> &handlers,
          const std::function<void()> &afterAnswer = {});

} // namespace reader
