// songvane-fakereader: a reader that misbehaves on request, for the tests of
// the reader pool (tests/core/tst_readerpool.cpp), which set it with
// ReaderPool::setExecutable. The application never starts it.
//
//   "pid"         answers its process id
//   "echo"        answers the request's fields (kind "echo")
//   "crash"       ends by SIGSEGV
//   "hang"        waits for ever without using CPU time
//   "spin"        uses CPU time for ever
//   "allocate"    ("bytes", "touch", "hold", "keep") allocates: answers
//                 "no-memory" when that fails, else touches every page where
//                 asked and holds it for ever or answers "allocated" (and
//                 keeps the block where asked, as a song's reading that
//                 left its memory behind)
//   "garbage"     a length and then bytes that are no message
//   "oversized"   a length over the limit
//   "slow"        its answer byte by byte, a little apart (by itself)
//   "two-answers" two answers to one request, in one piece
//   "exit"        answers, then exits
//   "close-input" closes its standard input, answers and waits for ever
//   "ask"         ("count") asks "read" that many times (4 bytes at 4 * i)
//                 and answers what it got (kind "asked", field "data")
//   "work-and-ask" ("question", "count", "ms") uses "ms" milliseconds of
//                 CPU time before each of "count" questions of kind
//                 "question" (each answered by anything), then answers
//                 "worked"
//   "gather"      ("dir", "count") leaves a file named after its pid in dir
//                 and answers once dir holds count files
//   "probe"       crashes, as on a song that crashes libavformat
//   "import"      ("path") the import's reading of a song, by its file's
//                 name: first leaves a file "started <pid> <name>" in the
//                 folder "<song's folder>.marks"; a name holding "crash"
//                 crashes, "hang" hangs, "late" waits until another song was
//                 answered; any other is answered as a song titled by its
//                 name, after leaving "answered <name>" there
//   "probe-stream" hangs
#include "reader/ReaderChannel.h"

#include <cstdlib>
#include <ctime>
#include <cstring>
#include <map>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

using reader::Channel;
using reader::Message;

[[noreturn]] void waitForEver()
{
    for (;;)
        ::pause();
}

void writeAll(const std::string &bytes, bool slowly)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const ssize_t n = ::write(1, bytes.data() + i, slowly ? 1 : bytes.size() - i);
        if (n <= 0)
            std::_Exit(1);
        i += std::size_t(n);
        if (slowly)
            ::usleep(2000);
    }
}

std::string wire(const Message &message)
{
    std::string bytes;
    reader::encode(message, &bytes);
    return bytes;
}

Message answer(const char *kind)
{
    return Message(kind);
}

int filesIn(const std::string &dir)
{
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return 0;
    int count = 0;
    while (const dirent *entry = ::readdir(d)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(d);
    return count;
}

std::map<std::string, reader::Handler> handlers()
{
    std::map<std::string, reader::Handler> table;
    table["pid"] = [](const Message &, Channel &) {
        Message reply("pid");
        reply.setInt("pid", ::getpid());
        return reply;
    };
    table["echo"] = [](const Message &request, Channel &) {
        Message reply("echo");
        for (const auto &field : request.fields())
            reply.append(field.first, field.second);
        return reply;
    };
    table["crash"] = [](const Message &, Channel &) -> Message {
        ::raise(SIGSEGV);
        std::_Exit(1);
    };
    table["hang"] = [](const Message &, Channel &) -> Message { waitForEver(); };
    table["probe"] = table["crash"];
    table["probe-stream"] = table["hang"];
    table["spin"] = [](const Message &, Channel &) -> Message {
        volatile unsigned long counter = 0;
        for (;;)
            counter = counter + 1;
    };
    table["allocate"] = [](const Message &request, Channel &) -> Message {
        const std::size_t bytes = std::size_t(request.getInt("bytes"));
        auto *block = static_cast<char *>(std::malloc(bytes));
        if (!block)
            return answer("no-memory");
        if (request.get("touch") == "1") {
            for (std::size_t i = 0; i < bytes; i += 4096)
                block[i] = char(i);
        }
        if (request.get("hold") == "1")
            waitForEver();
        if (request.get("keep") != "1")
            std::free(block);
        return answer("allocated");
    };
    table["garbage"] = [](const Message &, Channel &) -> Message {
        writeAll(std::string("\x0a\x00\x00\x00", 4) + "\xff\xff" + "12345678", false);
        waitForEver();
    };
    table["oversized"] = [](const Message &, Channel &) -> Message {
        writeAll(std::string("\xf0\xff\xff\xff", 4) + "abc", false);
        waitForEver();
    };
    table["slow"] = [](const Message &, Channel &) -> Message {
        Message reply("slow");
        reply.set("data", std::string(100, 'x'));
        writeAll(wire(reply), true);
        return Message();
    };
    table["two-answers"] = [](const Message &, Channel &) {
        // In one write, so that they arrive together.
        writeAll(wire(answer("first")) + wire(answer("second")), false);
        return Message();
    };
    table["exit"] = [](const Message &, Channel &channel) -> Message {
        channel.send(answer("bye"));
        std::_Exit(0);
    };
    table["close-input"] = [](const Message &, Channel &channel) -> Message {
        ::close(0);
        channel.send(answer("closed"));
        waitForEver();
    };
    table["ask"] = [](const Message &request, Channel &channel) {
        std::string data;
        for (std::int64_t i = 0; i < request.getInt("count"); ++i) {
            Message question("read");
            question.setInt("at", 4 * i);
            question.setInt("size", 4);
            Message reply;
            if (!channel.ask(question, &reply) || reply.kind() != "bytes")
                return answer("failed");
            data += reply.get("data");
        }
        Message reply("asked");
        reply.set("data", data);
        return reply;
    };
    table["work-and-ask"] = [](const Message &request, Channel &channel) {
        const std::string question = request.get("question");
        const std::int64_t count = request.getInt("count");
        const double seconds = double(request.getInt("ms")) / 1000.0;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::clock_t start = std::clock();
            volatile unsigned long counter = 0;
            while (double(std::clock() - start) / CLOCKS_PER_SEC < seconds)
                counter = counter + 1;
            Message asked(question);
            asked.setInt("at", i);
            Message reply;
            if (!channel.ask(asked, &reply))
                return answer("broken");
        }
        return answer("worked");
    };
    table["gather"] = [](const Message &request, Channel &) {
        const std::string dir = request.get("dir");
        const std::string mine = dir + "/" + std::to_string(::getpid());
        const int fd = ::open(mine.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            return answer("failed");
        ::close(fd);
        while (filesIn(dir) < request.getInt("count"))
            ::usleep(10000);
        return answer("gathered");
    };
    table["import"] = [](const Message &request, Channel &) -> Message {
        const std::string path = request.get("path");
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return answer("error");
        const std::string name = path.substr(slash + 1);
        const std::string marks = path.substr(0, slash) + ".marks";
        const auto mark = [&marks](const std::string &text) {
            const int fd = ::open((marks + "/" + text).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            if (fd >= 0)
                ::close(fd);
        };
        mark("started " + std::to_string(::getpid()) + " " + name);
        if (name.find("crash") != std::string::npos) {
            ::raise(SIGSEGV);
            std::_Exit(1);
        }
        if (name.find("hang") != std::string::npos)
            waitForEver();
        if (name.find("late") != std::string::npos) {
            for (;;) {
                bool answered = false;
                if (DIR *d = ::opendir(marks.c_str())) {
                    while (const dirent *entry = ::readdir(d))
                        answered = answered || std::strncmp(entry->d_name, "answered ", 9) == 0;
                    ::closedir(d);
                }
                if (answered)
                    break;
                ::usleep(10000);
            }
        }
        mark("answered " + name);
        Message reply("import");
        reply.set("kind", "song");
        reply.setInt("duration", 1000000);
        reply.setInt("tags", 1);
        reply.set("tag-0-key", "title");
        reply.set("tag-0-value", name);
        return reply;
    };
    return table;
}

} // namespace

// As reader::serve, but a handler that answered by itself returns a
// message without a kind.
int main()
{
    const std::map<std::string, reader::Handler> table = handlers();
    reader::Channel channel(0, 1);
    Message request;
    while (channel.receive(&request)) {
        const auto handler = table.find(request.kind());
        const Message reply = handler == table.end() ? Message("error") : handler->second(request, channel);
        if (!reply.kind().empty() && !channel.send(reply))
            return 1;
    }
    return 0;
}
