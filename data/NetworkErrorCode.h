#pragma once

#include <QObject>
#include <QString>

// Short upper-case messages for the result codes of a failed parse or
// download: transfer error codes 1 to 98, the download library's own codes
// 3006 to 3008 and HTTP status codes 400 to 503. The messages translate in
// this class's context.
class NetworkErrorCode : public QObject
{
    Q_OBJECT

public:
    // Created on the first call and kept for the rest of the process.
    static NetworkErrorCode *Instance();

    // The translated message of the code, or the translated "UNKNOWN" for a
    // code without one (0, 97, the success codes 200 and 206 among them).
    // Keeps no state; any thread may call it.
    QString codeMessage(int code) const;

private:
    NetworkErrorCode() = default;
};
