#pragma once

#include "reader/ReaderChannel.h"

#include <map>
#include <string>

// The requests a reader serves, by kind.
namespace reader {

// "probe" (field "path"): what libavformat tells of a local file, as a
// "media" answer (engine/quarrio/MediaInfoMessage.h).
Message probe(const Message &request, Channel &channel);

// "probe-stream" (field "name", the link's file name): the same of bytes
// the application feeds through "size" and "read" questions (a remote
// answer the download library fetched).
Message probeStream(const Message &request, Channel &channel);

// Every handler of the reader, by the kind of request it answers.
std::map<std::string, Handler> handlers();

} // namespace reader
