#pragma once

// Benchmarks that set the database's write-ahead log beside the rollback
// journal with full syncs of older versions, in one run: run without
// arguments, the program starts a fresh copy of itself per journal (each
// with a new database), passes their lines on under a heading, and hands
// each copy's "FIGURES ..." line to the caller for a closing comparison.
//
// The copies' temporary folders (TestEnvironment's home, with the
// database) lie under TMPDIR when it is set, else in a folder beside the
// executable, so on the build folder's disk rather than a tmpfs.
#include "data/Database.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStorageInfo>
#include <QString>

#include <cstdio>
#include <functional>

namespace BenchJournals {

// One copy's closing figures: the words after "FIGURES".
using Figures = QList<QByteArray>;

inline const char *name(Database::Journal journal)
{
    return journal == Database::Journal::RollbackFullSync ? "rollback" : "wal";
}

inline const char *title(Database::Journal journal)
{
    return journal == Database::Journal::RollbackFullSync
        ? "rollback journal, full syncs (older versions)"
        : "write-ahead log, synchronous=NORMAL";
}

inline bool runCopy(Database::Journal journal, const QString &folder, int timeoutMs, Figures *figures)
{
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), folder);
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::SeparateChannels);
    copy.setStandardErrorFile(QProcess::nullDevice());
    copy.start(QCoreApplication::applicationFilePath(), {QLatin1String(name(journal))});
    const bool finished = copy.waitForFinished(timeoutMs);
    for (const QByteArray &line : copy.readAllStandardOutput().split('\n')) {
        if (line.startsWith("FIGURES "))
            *figures = line.mid(8).split(' ');
        else if (!line.isEmpty())
            std::printf("  %s\n", line.constData());
    }
    if (!finished || copy.exitCode() != 0) {
        std::printf("  FAILED\n");
        return false;
    }
    return true;
}

// `measure` runs in a copy, with the journal already set; without a
// journal argument the program compares the two and `summarise` gets the
// figures of the rollback copy and of the write-ahead copy.
inline int main(int argc, char **argv, const char *benchName, const std::function<int(int, char **)> &measure,
                const std::function<void(const Figures &rollback, const Figures &wal)> &summarise,
                int timeoutMs = 600000)
{
    if (argc > 1) {
        const QByteArray wanted = argv[1];
        for (Database::Journal journal : {Database::Journal::RollbackFullSync, Database::Journal::WriteAheadLog}) {
            if (wanted == name(journal)) {
                Database::setJournal(journal);
                return measure(argc, argv);
            }
        }
        return 2;
    }

    QCoreApplication app(argc, argv);
    QString folder = qEnvironmentVariable("TMPDIR");
    if (folder.isEmpty()) {
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-tmp");
        QDir().mkpath(folder);
    }
    std::printf("%s: database and folders under %s (%s)\n", benchName, qPrintable(folder),
                QStorageInfo(folder).fileSystemType().constData());
    Figures rollback;
    Figures wal;
    bool ok = true;
    for (Database::Journal journal : {Database::Journal::RollbackFullSync, Database::Journal::WriteAheadLog}) {
        std::printf("%s:\n", title(journal));
        std::fflush(stdout);
        ok = runCopy(journal, folder, timeoutMs,
                     journal == Database::Journal::RollbackFullSync ? &rollback : &wal)
            && ok;
        std::fflush(stdout);
    }
    if (ok)
        summarise(rollback, wal);
    return ok ? 0 : 1;
}

} // namespace BenchJournals
