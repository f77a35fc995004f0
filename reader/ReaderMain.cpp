#include "reader/ReaderChannel.h"
#include "reader/ReaderHandlers.h"

// songvane-reader: answers the application's requests on standard input
// with answers on standard output (core/ReaderPool.h), until its input
// ends. The application starts it under its limits; it reads no options
// and nothing of its environment.
int main()
{
    reader::Channel channel(0, 1);
    return reader::serve(channel, reader::handlers());
}
