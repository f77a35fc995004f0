#pragma once

#include "engine/quarrio/HttpSettings.h"
#include "engine/quarrio/JsonValue.h"

#include <functional>
#include <string>

namespace quarrio {

// The limits of one engine run, per kind of request. Defaults below; the
// data folder may hold a file "limits" with lines "parse=<seconds>",
// "search=<seconds>", "list=<seconds>" and "output=<bytes>" that replace
// them (tests use it to keep their runs short).
struct EngineLimits
{
    int parseSeconds = 60;
    int searchSeconds = 60;
    int listSeconds = 180;
    long long outputBytes = 48LL * 1024 * 1024;

    static EngineLimits read(const std::string &file);
};

// Runs the site engine (yt-dlp) for one page and reads its JSON answer. The
// engine is a copy in the library's data folder ("<data folder>/quarrio/
// yt-dlp") when there is one, else the system's; it runs with an argument
// list (no shell), without any configuration file, cache or proxy from the
// environment, and "--" before the link, so nothing a page or a user typed
// becomes an option.
class EngineRunner
{
public:
    enum class Failure {
        None,
        NoEngine,     // not installed
        NotStarted,   // could not be started
        TimedOut,
        Crashed,
        NotJson,
        TooLarge,
        Aborted,      // the library is ending
        Login,        // the site wants a log-in (or an age check)
        Private,
        Unavailable,
        Other,        // the engine's own error message
    };

    struct Request
    {
        enum class Kind { Parse, Search, List };
        Kind kind = Kind::Parse;
        std::string url;           // what to read (http or https)
        bool genericOnly = false;  // only the generic reader and HTML5 media
        bool flat = false;         // list entries without reading them
        int maxEntries = 0;        // of a list; 0: no limit
        bool wholePlaylist = false;  // a clip that names a list is read as the list
        std::string cookieHeader;  // "a=b; c=d" for the host below
        std::string cookieHost;
    };

    struct Result
    {
        Failure failure = Failure::None;
        std::string message;       // why it failed, for "msg" and the log
        JsonValue info;            // the engine's answer
        bool ok() const { return failure == Failure::None; }
    };

    struct Setup
    {
        std::string dataFolder;    // "<data folder>/quarrio", may be empty
        HttpSettings http;         // the proxy
        EngineLimits limits;
    };

    // The engine's program: the data folder's copy, else the system's; empty
    // when there is none.
    static std::string locate(const std::string &dataFolder);

    static Result run(const Request &request, const Setup &setup, const std::function<bool()> &abort);

    // A cookie header that may go to the engine: name=value pairs without
    // control characters, tabs or line breaks.
    static bool isSafeCookieHeader(const std::string &header);

    // The kind of failure an engine error message names.
    static Failure classify(const std::string &message);
};

} // namespace quarrio
