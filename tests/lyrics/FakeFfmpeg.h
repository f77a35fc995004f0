#pragma once

// A stand-in for the ffmpeg executable in the tag writer's tests: a shell
// script that records every call's arguments and then runs one body for the
// strip step (the call with "-vn") and another for the tagging call. Both
// bodies see the input as $2 and the output (last argument) as $last.

#include "core/ToolPath.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace FakeBody {
// Copies the input to the output.
inline const char *copy() { return "cp \"$2\" \"$last\"\n"; }
// Copies, then appends the "title=..." argument: each write leaves a mark.
inline const char *copyAndMarkTitle()
{
    return "t=\nfor a in \"$@\"; do case \"$a\" in title=*) t=$a;; esac; done\n"
           "cp \"$2\" \"$last\" && printf '%s' \"$t\" >> \"$last\"\n";
}
inline const char *failAfterWriting() { return "cp \"$2\" \"$last\"\nexit 1\n"; }
inline const char *succeedWithoutOutput() { return "exit 0\n"; }
inline const char *emptyOutput() { return ": > \"$last\"\n"; }
inline const char *hang() { return "cp \"$2\" \"$last\"\nexec sleep 60\n"; }
inline const char *crash() { return "cp \"$2\" \"$last\"\nkill -SEGV $$\n"; }
// Lifts the file-size cap a test puts on itself and writes 10000 bytes.
inline const char *writeTenKilobytes()
{
    return "ulimit -f unlimited\nhead -c 10000 /dev/zero | tr '\\0' 't' > \"$last\"\n";
}
} // namespace FakeBody

class FakeFfmpeg
{
public:
    FakeFfmpeg(const QString &folder, const QByteArray &stripBody, const QByteArray &tagBody)
        : m_script(folder + QStringLiteral("/ffmpeg"))
        , m_log(folder + QStringLiteral("/ffmpeg-calls.log"))
    {
        const QByteArray text = "#!/bin/sh\nlog='" + m_log.toUtf8()
            + "'\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$log\"; last=$a; done\n"
              "printf '\\001\\n' >> \"$log\"\nstrip=no\n"
              "for a in \"$@\"; do [ \"$a\" = -vn ] && strip=yes; done\n"
              "if [ $strip = yes ]; then\n:\n"
            + stripBody + "else\n:\n" + tagBody + "fi\n";
        QFile file(m_script);
        m_ok = file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
        file.close();
        m_ok = m_ok && file.setPermissions(file.permissions() | QFile::ExeOwner);
        set_tool_path_override(QStringLiteral("ffmpeg"), m_script);
    }
    ~FakeFfmpeg() { set_tool_path_override(QStringLiteral("ffmpeg"), QString()); }

    bool isReady() const { return m_ok; }

    // Every call so far, each its argument list.
    QList<QStringList> calls() const
    {
        QFile file(m_log);
        QList<QStringList> calls;
        if (!file.open(QIODevice::ReadOnly))
            return calls;
        const QList<QByteArray> records = file.readAll().split('\001');
        for (QByteArray record : records) {
            if (record.startsWith('\n'))
                record.remove(0, 1);
            if (record.isEmpty())
                continue;
            record.chop(1); // the last argument's terminator
            QStringList arguments;
            for (const QByteArray &argument : record.split('\0'))
                arguments << QString::fromUtf8(argument);
            calls << arguments;
        }
        return calls;
    }

private:
    QString m_script;
    QString m_log;
    bool m_ok = false;
};
