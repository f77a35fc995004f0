/*
 * Runs the yt-dlp program for one request and turns its outcome into parsed JSON or a failure
 * class with a short message. run() finds the program, puts cookies and proxy credentials into
 * private files, builds the argument list and lets Subprocess run it within the limits of time and
 * output. It then maps the way the process ended to a Failure; for a nonzero exit code,
 * errorMessage() draws the reason from the error output and classify() sorts it. The private files
 * are bound to the scope of run(), so they exist while the process reads them and are gone on
 * every return.
 */
#include "engine/quarrio/EngineRunner.h"

#include "engine/quarrio/CookieDomain.h"
#include "engine/quarrio/Files.h"
#include "engine/quarrio/Log.h"
#include "engine/quarrio/Subprocess.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace quarrio {

namespace {

const char kEngineName[] = "yt-dlp";

// A private file for one run, removed when the run is over.
class PrivateFile
{
public:
    // The constructor reports failure through an empty path(), which callers must check before
    // they pass the name on.
    PrivateFile(const std::string &folder, const std::string &content)
    {
        std::string pattern = (folder.empty() ? std::string("/tmp") : folder) + "/.engine-XXXXXX";
        // mkostemp() replaces the X's in place and needs a writable, null-terminated buffer.
        // O_CLOEXEC keeps the descriptor out of a process that another thread may start meanwhile.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // mode 0600
        if (fd < 0)
            return;
        size_t done = 0;
        bool ok = true;
        while (done < content.size() && ok) {
            // write() may take only part of the data: of 100 bytes perhaps 60 first, then the loop
            // offers the remaining 40. A result of 0 or -1 ends the loop as a failure.
            const ssize_t w = ::write(fd, content.data() + done, content.size() - done);
            ok = w > 0;
            done += ok ? size_t(w) : 0;
        }
        ::close(fd);
        m_path = name.data();
        // An incomplete file is removed at once, and the cleared path tells both the caller and
        // the destructor that there is none.
        if (!ok) {
            Files::remove(m_path);
            m_path.clear();
        }
    }
    ~PrivateFile()
    {
        if (!m_path.empty())
            Files::remove(m_path);
    }
    // Not copyable, since the destructor of one copy would remove the file that the other still
    // names.
    PrivateFile(const PrivateFile &) = delete;
    PrivateFile &operator=(const PrivateFile &) = delete;

    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t'))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\n' || text[start] == '\r'))
        ++start;
    return text.substr(start);
}

// The engine's last "ERROR:" line without its prefixes: "[site] id: why".
std::string errorMessage(const std::string &tail)
{
    // Each matching line overwrites the one before, so the last error wins. For "ERROR: [site]
    // abc123: Video unavailable" the result is "Video unavailable": first the seven characters of
    // "ERROR: " go, then the bracket, then the id.
    std::string message;
    size_t start = 0;
    while (start < tail.size()) {
        size_t end = tail.find('\n', start);
        if (end == std::string::npos)
            end = tail.size();
        const std::string line = trimmed(tail.substr(start, end - start));
        if (line.compare(0, 7, "ERROR: ") == 0)
            message = line.substr(7);
        start = end + 1;
    }
    if (!message.empty() && message[0] == '[') {
        const size_t close = message.find("] ");
        if (close != std::string::npos) {
            message.erase(0, close + 2);
            const size_t colon = message.find(": ");
            // "<id>: why", unless the id would swallow the whole message.
            if (colon != std::string::npos && colon < 64 && message.find(' ') > colon)
                message.erase(0, colon + 2);
        }
    }
    // Cuts the advice and the exception details that follow the reason. classify() sees only what
    // is left, so words in the removed part do not influence the failure class.
    for (const char *tail : {"; please report this issue", " (caused by "}) {
        const size_t at = message.find(tail);
        if (at != std::string::npos)
            message.erase(at);
    }
    if (message.size() > 300)
        message.resize(300);
    return message;
}

bool containsAny(const std::string &lower, std::initializer_list<const char *> needles)
{
    for (const char *needle : needles) {
        if (lower.find(needle) != std::string::npos)
            return true;
    }
    return false;
}

// Rewrites a "name=value; name=value" header as a Netscape cookie file, one line of seven
// tab-separated fields per cookie. The header names no domain, so every cookie gets the one
// derived from the host.
std::string cookieFileText(const std::string &header, const std::string &host)
{
    const std::string domain = CookieDomain::forHost(host);
    // The second field has to agree with the domain: TRUE goes with a leading dot and covers
    // subdomains, FALSE means this host only.
    const bool subdomains = !domain.empty() && domain[0] == '.';
    std::string text = "# Netscape HTTP Cookie File\n";
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find(';', start);
        if (end == std::string::npos)
            end = header.size();
        const std::string pair = trimmed(header.substr(start, end - start));
        // Split at the first "=", so "b=x=y" gives the name "b" and the value "x=y". Pairs without
        // a name or without "=" are left out.
        const size_t eq = pair.find('=');
        if (eq != std::string::npos && eq > 0) {
            text += domain + (subdomains ? "\tTRUE\t/\tFALSE\t0\t" : "\tFALSE\t/\tFALSE\t0\t")
                + trimmed(pair.substr(0, eq)) + "\t" + pair.substr(eq + 1) + "\n";
        }
        start = end + 1;
    }
    return text;
}

std::string percentEncoded(const std::string &text)
{
    // Encoding keeps characters such as ":" and "@" from being read as parts of the proxy URL:
    // "a@b" becomes "a%40b". If libcurl returns null, the result is empty.
    char *encoded = curl_easy_escape(nullptr, text.c_str(), int(text.size()));
    const std::string out = encoded ? encoded : "";
    curl_free(encoded);
    return out;
}

// The proxy as the engine takes it: a scheme, and the credentials inside.
std::string proxyUrl(const HttpSettings &http)
{
    if (http.proxy.empty())
        return std::string();
    // A proxy given as plain "host:8080" is taken as an HTTP proxy.
    std::string url = http.proxy.find("://") == std::string::npos ? "http://" + http.proxy : http.proxy;
    if (!http.credentials.empty()) {
        const size_t colon = http.credentials.find(':');
        const std::string user = http.credentials.substr(0, colon);
        const std::string password = colon == std::string::npos ? std::string() : http.credentials.substr(colon + 1);
        const size_t at = url.find("://") + 3;
        url.insert(at, percentEncoded(user) + ":" + percentEncoded(password) + "@");
    }
    return url;
}

// One argument in the engine's configuration-file syntax.
std::string quotedForConfig(const std::string &text)
{
    // Inside single quotes nothing can be escaped, so a quote in the text closes the string, adds
    // the quote within double quotes and opens it again: it's becomes 'it'"'"'s'.
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\"'\"'";
        else
            out += c;
    }
    return out + "'";
}

} // namespace

// Reads lines of the form "key=value" over the defaults. A file that cannot be read leaves all
// defaults, unknown keys are ignored, and of a repeated key the last valid line counts.
EngineLimits EngineLimits::read(const std::string &file)
{
    EngineLimits limits;
    std::string text;
    if (!Files::readAll(file, &text, 4096))
        return limits;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            const std::string key = line.substr(0, eq);
            const long long value = std::atoll(line.c_str() + eq + 1);
            // atoll() gives 0 for text that is no number, so such a value leaves the limit as it
            // was, like zero and negative ones. Times are capped at an hour before the cast to
            // int: "parse=7200" gives 3600.
            if (value > 0) {
                if (key == "parse") limits.parseSeconds = int(std::min(value, 3600LL));
                else if (key == "search") limits.searchSeconds = int(std::min(value, 3600LL));
                else if (key == "list") limits.listSeconds = int(std::min(value, 3600LL));
                else if (key == "output") limits.outputBytes = value;
            }
        }
        start = end + 1;
    }
    return limits;
}

// A copy in the data folder wins over an installed one. run() looks anew each time, so a copy
// placed there later is used from the next request on. An empty result means that there is none.
std::string EngineRunner::locate(const std::string &dataFolder)
{
    if (!dataFolder.empty()) {
        const std::string copy = dataFolder + "/" + kEngineName;
        if (Subprocess::isExecutable(copy))
            return copy;
    }
    // The usual system folders, not the environment's search path.
    for (const char *dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
        const std::string candidate = std::string(dir) + "/" + kEngineName;
        if (Subprocess::isExecutable(candidate))
            return candidate;
    }
    return std::string();
}

// Tabs and line breaks separate fields and lines in the cookie file, so a header holding one could
// add or change entries there. run() refuses such a header before it writes anything.
bool EngineRunner::isSafeCookieHeader(const std::string &header)
{
    for (const char c : header) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be -61 and fail the test below as
        // if it were a control character.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return false;
    }
    return true;
}

// The first group that matches wins, so the order matters. A message with both "private video" and
// "sign in" is Private, and one with both "log in" and "not available" is Login. The needles must
// be lower case, as the message is lowered first.
EngineRunner::Failure EngineRunner::classify(const std::string &message)
{
    const std::string lower = Files::toLower(message);
    if (containsAny(lower, {"private video", "video is private", "this playlist is private", "is private"}))
        return Failure::Private;
    if (containsAny(lower, {"sign in", "log in", "login required", "logged-in", "confirm your age", "age-restricted",
                            "inappropriate for some users", "--cookies", "--username", "requires authentication",
                            "registered users", "members-only", "join this channel", "http error 401"}))
        return Failure::Login;
    if (containsAny(lower, {"unavailable", "not available", "has been removed", "no longer available",
                            "does not exist", "http error 404", "http error 410", "not found"}))
        return Failure::Unavailable;
    return Failure::Other;
}

// Blocks until the process has ended, so it belongs on a worker thread. Ordinary failures come
// back in the result; info is meant to be used only when result.ok() holds.
EngineRunner::Result EngineRunner::run(const Request &request, const Setup &setup, const std::function<bool()> &abort)
{
    Result result;
    const std::string program = locate(setup.dataFolder);
    if (program.empty()) {
        result.failure = Failure::NoEngine;
        result.message = "no site engine (yt-dlp) is installed";
        return result;
    }
    if (!isSafeCookieHeader(request.cookieHeader)) {
        result.failure = Failure::Other;
        result.message = "the cookie header holds a control character";
        return result;
    }

    // --ignore-config keeps the user's own configuration files from changing the answer. The file
    // named by --config-locations below is still read.
    std::vector<std::string> args = {"--ignore-config", "--no-warnings", "--no-cache-dir", "--socket-timeout", "20"};
    const std::string proxy = proxyUrl(setup.http);
    std::unique_ptr<PrivateFile> config;
    if (setup.http.credentials.empty() || proxy.empty()) {
        // Passed even when it is empty: an empty value makes the engine connect directly instead
        // of taking a proxy from the environment.
        args.insert(args.end(), {"--proxy", proxy});
    } else {
        // The password stays out of the argument list, which others see.
        config.reset(new PrivateFile(setup.dataFolder, "--proxy " + quotedForConfig(proxy) + "\n"));
        if (config->path().empty()) {
            result.failure = Failure::NotStarted;
            result.message = "no private file for the proxy settings";
            return result;
        }
        args.insert(args.end(), {"--config-locations", config->path()});
    }
    // Prints a single JSON document, also for a whole playlist, which is what the one parse at the
    // end relies on.
    args.push_back("-J");
    if (request.genericOnly)
        args.insert(args.end(), {"--use-extractors", "generic,html5"});
    // A flat listing names the entries without resolving each of them, which keeps long lists
    // quick. With maxEntries 50 the range is "1:50"; 0 sets no cap.
    if (request.flat) {
        args.push_back("--flat-playlist");
        if (request.maxEntries > 0)
            args.insert(args.end(), {"--playlist-items", "1:" + std::to_string(request.maxEntries)});
    }
    // Stated either way, because a link can name both a video and the playlist around it.
    args.push_back(request.wholePlaylist ? "--yes-playlist" : "--no-playlist");
    // Declared out here rather than in the block below: the file must still exist when the process
    // opens it.
    std::unique_ptr<PrivateFile> cookies;
    if (!request.cookieHeader.empty()) {
        cookies.reset(new PrivateFile(setup.dataFolder, cookieFileText(request.cookieHeader, request.cookieHost)));
        if (cookies->path().empty()) {
            result.failure = Failure::NotStarted;
            result.message = "no private file for the cookies";
            return result;
        }
        args.insert(args.end(), {"--cookies", cookies->path()});
    }
    // Ends the options, so that a URL beginning with "-" is not read as one.
    args.push_back("--");
    args.push_back(request.url);

    int seconds = setup.limits.parseSeconds;
    if (request.kind == Request::Kind::Search)
        seconds = setup.limits.searchSeconds;
    else if (request.kind == Request::Kind::List)
        seconds = setup.limits.listSeconds;

    Subprocess::Options options;
    options.program = program;
    options.args = args;
    options.outputLimit = size_t(setup.limits.outputBytes);
    options.errorTail = 8192;
    options.timeLimit = std::chrono::seconds(seconds);
    // The function may be empty, and calling an empty one throws, hence the test before the call.
    // Capturing by reference is enough, since Subprocess::run() returns before abort goes out of
    // scope.
    options.control = [&abort] {
        return abort && abort() ? Subprocess::Control::Kill : Subprocess::Control::Continue;
    };
    const Subprocess::Result run = Subprocess::run(options);

    if (!run.started) {
        // From here on the causes are asked in a fixed order. Our own reasons for ending the
        // process come before the signal, so that a run stopped for its time or size is not
        // reported as a crash.
        result.failure = Failure::NotStarted;
        result.message = std::string("the site engine cannot be started: ") + std::strerror(run.startError);
    } else if (run.killed) {
        result.failure = Failure::Aborted;
        result.message = "stopped";
    } else if (run.timedOut) {
        result.failure = Failure::TimedOut;
        result.message = "the site engine gave no answer within " + std::to_string(seconds) + " s";
    } else if (run.outputTooLarge) {
        result.failure = Failure::TooLarge;
        result.message = "the site engine's answer is larger than " + std::to_string(setup.limits.outputBytes) + " bytes";
    } else if (run.signal != 0) {
        result.failure = Failure::Crashed;
        result.message = "the site engine crashed (signal " + std::to_string(run.signal) + ")";
    } else if (run.exitCode != 0) {
        result.message = errorMessage(run.errorTail);
        // Without an "ERROR:" line the last line of the error output has to do: code 1 and the
        // output "a\nb" give "the site engine ended with code 1: b". Such a message is not
        // classified.
        if (result.message.empty()) {
            const std::string tail = trimmed(run.errorTail);
            const size_t lastLine = tail.rfind('\n');
            result.message = "the site engine ended with code " + std::to_string(run.exitCode)
                + (tail.empty() ? std::string() : ": " + tail.substr(lastLine == std::string::npos ? 0 : lastLine + 1));
            if (result.message.size() > 300)
                result.message.resize(300);
            result.failure = Failure::Other;
        } else {
            result.failure = classify(result.message);
        }
    } else if (!JsonValue::parse(trimmed(run.output), &result.info, abort) || !result.info.isObject()) {
        // The parser is given abort as well and may have stopped for that reason, so it is asked
        // again to tell a stop from a malformed answer.
        const bool stopped = abort && abort();
        result.failure = stopped ? Failure::Aborted : Failure::NotJson;
        result.message = stopped ? "stopped" : "the site engine's answer is not JSON";
        // Drops whatever the parse left behind, so that a failed result carries no partial data.
        result.info = JsonValue();
    }
    // A stop was asked for and is no news, so it is not logged. The early returns above do not
    // reach this point and leave the message only in the result.
    if (!result.ok() && result.failure != Failure::Aborted)
        logLine("engine", result.message);
    return result;
}

} // namespace quarrio
