#include "reader/ReaderChannel.h"
#include "reader/ReaderHandlers.h"

#include <malloc.h>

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
    reader::Channel channel(0, 1);
    return reader::serve(channel, reader::handlers());
}
