#include "reader/ReaderChannel.h"
#include "reader/AllocationWatch.h"
#include "reader/ReaderHandlers.h"

#include <malloc.h>

#include <map>
#include <string>

// songvane-reader: answers the application's requests on standard input
// with answers on standard output (core/ReaderPool.h), until its input
// ends. The application starts it under its limits; it reads no options
// and nothing of its environment.
int main()
{
#if defined(M_ARENA_MAX)
    // Each thread a decoder starts would reserve an allocation arena of
    // 64 MiB of address space, which the reader's limit counts: two serve
    // them all.
    mallopt(M_ARENA_MAX, 2);
#endif
    // A request during which an allocation failed (the song stated more
    // than the reader's address space holds) is answered as one the reader
    // could not serve. What a request freed goes back to the system before
    // its answer is sent, so that the application, which looks at the
    // reader's resident memory once it has the answer, sees what the reader
    // keeps (and the answer); the answer's own memory goes back once sent.
    std::map<std::string, reader::Handler> handlers = reader::handlers();
    for (auto &entry : handlers) {
        const reader::Handler handler = entry.second;
        entry.second = [handler](const reader::Message &request, reader::Channel &channel) {
            reader::clearAllocationFailure();
            reader::Message answer = handler(request, channel);
            const bool failed = reader::allocationFailed();
            reader::giveBackFreedMemory(false);
            if (!failed)
                return answer;
            reader::Message refused("error");
            refused.set("why", "the song needs more memory than a reader may take");
            return refused;
        };
    }
    reader::Channel channel(0, 1);
    return reader::serve(channel, handlers, [] { reader::giveBackFreedMemory(true); });
}
