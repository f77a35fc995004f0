#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// One blocking fetch of an enciphered client configuration: POSTs an empty
// body to `url` (with the content type when one is given) through a network
// manager of its own and waits in a local event loop until the reply finishes
// or `timeoutMs` passes. A reply still under way then counts as answered with
// what has arrived so far; leaving frees it. On no network error the reply
// text (UTF-8 up to the first NUL) is stored in `text` and true returned.
// GUI thread (or any thread with an event loop).
bool fetchClientConfig(const QUrl &url, const QByteArray &contentType, int timeoutMs, QString *text);
