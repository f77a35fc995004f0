// The range reader against a loopback server that answers its ranged GETs
// as the input says (honest, shifted, short, long, cut, whole file, 416,
// 500), over a made-up file of any 64-bit size, then reads and seeks as the
// input says. Every byte read must be the file's byte at that position; no
// read gives more than asked or moves past the size the reader was given;
// seeks land where asked or fail, never below 0. FUZZ_RANGE_TRACE=1 in the
// environment prints each input's file, script and steps.
#include "engine/quarrio/RangeReader.h"
#include "fuzz/FuzzRangeServer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Prints the broken rule first and then traps, which ends the process, so libFuzzer keeps the
// input that led here.
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "range reader: %s\n", what);
        __builtin_trap();
    }
}

} // namespace

// Draws the file, the size told to the reader, the budget and the script first, then spends the
// rest of the input on reads and seeks, comparing the reader with a position kept here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One server lives across inputs; serve() below gives it the file and script of the current
    // one.
    static FuzzRangeServer server;
    FuzzedDataProvider input(data, size);

    uint64_t fileSize;
    // No case goes above LLONG_MAX, so the casts of fileSize to long long below never turn
    // negative.
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: fileSize = input.ConsumeIntegralInRange<uint64_t>(0, 300000); break;
    case 1: fileSize = input.ConsumeIntegralInRange<uint64_t>(0, 3 * 65536 + 10); break;
    case 2: fileSize = input.ConsumeIntegral<uint64_t>() & uint64_t(LLONG_MAX); break;
    default: fileSize = uint64_t(LLONG_MAX) - input.ConsumeIntegralInRange<uint64_t>(0, 200000); break;
    }
    const uint8_t seed = input.ConsumeIntegral<uint8_t>();
    long long total;
    // The size told to the reader may be right, unknown (-1), slightly off or arbitrary. A shifted
    // one can also go negative: a file of 10 shifted by -70000 gives -69990, which the checks
    // below treat like -1.
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: total = static_cast<long long>(fileSize); break;
    case 1: total = -1; break;
    case 2:
        // Near LLONG_MAX the shift could overflow a signed sum, so such a total is pinned to
        // LLONG_MAX.
        if (__builtin_add_overflow(static_cast<long long>(fileSize),
                                   input.ConsumeIntegralInRange<long long>(-70000, 70000), &total))
            total = LLONG_MAX;
        break;
    default: total = input.ConsumeIntegral<long long>(); break;
    }
    const long long budget = input.ConsumeBool() ? 8LL << 20 : input.ConsumeIntegralInRange<long long>(0, 3 << 20);

    std::vector<FuzzRangeServer::Step> script(input.ConsumeIntegralInRange<size_t>(0, 12));
    for (auto &step : script) {
        step.answer = FuzzRangeServer::Answer(
            input.ConsumeIntegralInRange<int>(0, int(FuzzRangeServer::Answer::Count) - 1));
        step.amount = input.ConsumeIntegralInRange<int64_t>(-200000, 200000);
    }
    static const bool trace = std::getenv("FUZZ_RANGE_TRACE") != nullptr;
    if (trace) {
        std::fprintf(stderr, "file %llu total %lld budget %lld script", (unsigned long long)fileSize, total, budget);
        for (const auto &step : script)
            std::fprintf(stderr, " %d:%lld", int(step.answer), (long long)step.amount);
        std::fprintf(stderr, "\n");
    }
    // The script is moved away here, so the trace has to print it before this call.
    server.serve(fileSize, seed, std::move(script));

    quarrio::RangeReader reader(server.url(), quarrio::HttpSettings(), total, {}, budget);
    check(reader.size() == total, "size changed");
    // Moved only by reads that give bytes and seeks that succeed, so after a failed step the next
    // good read also shows whether the reader stayed in place.
    long long pos = 0;
    std::vector<unsigned char> buffer;
    for (int op = 0; op < 24 && input.remaining_bytes() > 0; ++op) {
        if (input.ConsumeBool()) {
            const int asked = input.ConsumeIntegralInRange<int>(-2, 200000);
            // One guard byte follows the room asked for: asking 5 makes 6 bytes, asking 0 or -2
            // makes just the guard. Refilling also keeps bytes of an earlier read from passing as
            // new ones.
            buffer.assign(size_t(asked > 0 ? asked : 0) + 1, 0xA5);
            const int got = reader.read(buffer.data(), asked);
            if (trace)
                std::fprintf(stderr, "read %d at %lld: %d\n", asked, pos, got);
            check(got >= -1, "read below -1");
            check(got <= (asked > 0 ? asked : 0), "read more than asked");
            check(buffer.back() == 0xA5, "read wrote past the buffer");
            for (int i = 0; i < got; ++i)
                check(buffer[size_t(i)] == FuzzRangeServer::byteAt(uint64_t(pos) + uint64_t(i), seed),
                      "read bytes that are not the file's");
            if (got > 0) {
                // Comes before the next check because fileSize fits a long long: once this holds,
                // the signed pos + got cannot overflow.
                check(uint64_t(pos) + uint64_t(got) <= fileSize, "read past the served file");
                check(total < 0 || pos + got <= total, "read past the size");
                pos += got;
            }
            continue;
        }
        const int whence = input.ConsumeIntegralInRange<int>(0, 3);
        long long offset;
        switch (input.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: offset = input.ConsumeIntegralInRange<long long>(-300000, 300000); break;
        case 1: offset = input.ConsumeIntegral<long long>(); break;
        default: offset = static_cast<long long>(fileSize) - input.ConsumeIntegralInRange<long long>(0, 70000); break;
        }
        // Wide enough for any sum here: offset LLONG_MAX from position 1 gives 2^63, seen below as
        // too large instead of wrapping negative.
        __int128 target = offset;
        if (whence == SEEK_CUR)
            target += pos;
        if (whence == SEEK_END)
            target += total;
        const long long landed = reader.seek(offset, whence);
        if (trace)
            std::fprintf(stderr, "seek %lld %d: %lld\n", offset, whence, landed);
        if (whence > SEEK_END || (whence == SEEK_END && total < 0) || target < 0 || target > LLONG_MAX) {
            check(landed == -1, "impossible seek did not fail");
            continue;
        }
        // Going past the end is no failure: with a total of 100, SEEK_SET to 500 must land at 500.
        check(landed == static_cast<long long>(target), "seek landed elsewhere");
        pos = landed;
    }
    return 0;
}
