// The header lines of a server's answer to a link probe (the size, ranges,
// type and file name the site reader's direct links are told by), read by
// the probe's own header callback line by line as libcurl hands them over.
// The callback is private to HttpProbe.cpp, so that file is compiled in
// here; nothing of it touches the network on this path.
#include "engine/quarrio/HttpProbe.cpp"

#include <cstdio>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "probe headers: %s\n", what);
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    quarrio::Collected collected;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        at = end == std::string::npos ? text.size() : end + 1;
        check(quarrio::onHeader(&line[0], 1, line.size(), &collected) == line.size(), "a header line refused");
    }
    for (const char c : collected.result.contentType)
        check(!(c >= 'A' && c <= 'Z'), "content type not in lower case");
    quarrio::dispositionFileName(text);
    return 0;
}
