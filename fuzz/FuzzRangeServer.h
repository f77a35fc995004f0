#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback HTTP server for the range reader's fuzz target: it serves one
// made-up file of any 64-bit size (byte p is byteAt(p)), answering each
// ranged GET the way the next step of its script says. Whatever it answers
// tells the truth about the bytes it sends (a Content-Range, when sent,
// names the range of the body), so a reader may fail or stop early but
// never hand out other bytes than the file's. Every answer closes its
// connection, so no transfer waits on a server that has finished.
class FuzzRangeServer
{
public:
    enum class Answer : uint8_t {
        Honest,          // 206 with the asked range (cut at the end of the file)
        Shifted,         // 206 of a range starting elsewhere, said so in Content-Range
        Short,           // 206 of fewer bytes than asked
        Long,            // 206 of more bytes than asked
        NoContentRange,  // 206 of the asked range without a Content-Range
        WholeFile,       // 200 with the file from byte 0, ranges ignored
        CutBody,         // 206 whose body stops before its Content-Length
        NotSatisfiable,  // 416
        ServerError,     // 500
        Count
    };
    struct Step
    {
        Answer answer = Answer::Honest;
        int64_t amount = 0;  // Shifted: the shift; Short/Long/CutBody: bytes fewer or more
    };

    FuzzRangeServer();
    ~FuzzRangeServer();

    std::string url() const;
    // The file and the script of the next requests (then Honest answers).
    void serve(uint64_t fileSize, uint8_t seed, std::vector<Step> script);
    static uint8_t byteAt(uint64_t pos, uint8_t seed);

private:
    void run();
    void answer(int socket);
    Step nextStep();

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    uint64_t m_size = 0;
    uint8_t m_seed = 0;
    std::vector<Step> m_script;
    size_t m_next = 0;
};
