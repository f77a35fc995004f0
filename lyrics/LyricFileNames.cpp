/*
 * Chooses lyric file names that avoid taken ones, and recognises the numbered names of a wanted
 * file. splitName breaks a path into folder, base and suffix; the pattern built from these serves
 * both the folder scan for the highest number and the test in isLyricFileNameOf. lyricFileForWrite
 * tries the names of earlier writes first and falls back on the scan. Nothing is created or
 * reserved here, so a name found free can be taken before the caller opens it.
 */
#include "lyrics/LyricFileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <climits>

namespace {

// A file name split into the parts the numbering works on.
struct NumberedName
{
    QString folder;
    QString base;
    QString suffix;

    QString withNumber(int number) const
    {
        QString name = number > 0 ? QStringLiteral("%1/%2(%3)").arg(folder, base).arg(number)
                                  : folder + QLatin1Char('/') + base;
        if (!suffix.isEmpty())
            name += QLatin1Char('.') + suffix;
        return name;
    }

    // "base.suffix" and "base(n).suffix", letter case exact; the number, if
    // any, is the first capture.
    QRegularExpression pattern() const
    {
        // Escaping makes characters such as "(" or "+" in a name match literally. The number group
        // is optional, so the plain name matches too, with an empty capture.
        QString text = QLatin1Char('^') + QRegularExpression::escape(base) + QStringLiteral("(?:\\((\\d+)\\))?");
        if (!suffix.isEmpty())
            text += QStringLiteral("\\.") + QRegularExpression::escape(suffix);
        text += QLatin1Char('$');
        return QRegularExpression(text);
    }
};

NumberedName splitName(const QString &path)
{
    const QFileInfo info(path);
    // The order follows the fields of NumberedName. Only the last suffix is split off: "a.b.lrc"
    // gives base "a.b" and suffix "lrc".
    return {info.absolutePath(), info.completeBaseName(), info.suffix()};
}

// The highest "(n)" among the folder's files named base(n).suffix; -1 when
// there is none.
int highestNumberInUse(const NumberedName &name)
{
    const QRegularExpression numbered = name.pattern();
    // Listed by suffix only: a base name holding wildcard characters ("[",
    // "*") would otherwise hide its own numbered files.
    const QStringList filter{name.suffix.isEmpty() ? QStringLiteral("*")
                                                   : QStringLiteral("*.") + name.suffix};
    int highest = -1;
    // Hidden files are listed too, as a base name may start with a point.
    const QStringList files = QDir(name.folder).entryList(filter, QDir::Files | QDir::Hidden);
    for (const QString &file : files) {
        const QRegularExpressionMatch match = numbered.match(file);
        if (!match.hasMatch() || match.capturedRef(1).isEmpty())
            continue;
        bool ok = false;
        // Digits too large for an int fail the conversion, and that file is passed over.
        const int number = match.capturedRef(1).toInt(&ok);
        if (ok && number > highest)
            highest = number;
    }
    return highest;
}

} // namespace

QString lyricExtension(const QString &format)
{
    const QString extension = format.toLower();
    if (extension == QLatin1String("txt") || extension == QLatin1String("srt"))
        return extension;
    return QStringLiteral("lrc");
}

int nextAvailableFileNumber(const QString &path)
{
    const int highest = highestNumberInUse(splitName(path));
    // With "x(1).lrc" and "x(4).lrc" present the result is 5, whether or not "x.lrc" exists. The
    // upper bound keeps the addition from overflowing.
    if (highest >= 0 && highest < INT_MAX)
        return highest + 1;
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to count
    // that name as taken.
    if (info.exists() || info.isSymLink())
        return 1;
    return 0;
}

QString numberedFileName(const QString &path, int number)
{
    // Number 0 returns the caller's spelling untouched, while other numbers give a path built on
    // the absolute folder.
    return number == 0 ? path : splitName(path).withNumber(number);
}

QString getNextAvailableFileName(const QString &path)
{
    return numberedFileName(path, nextAvailableFileNumber(path));
}

bool isLyricFileNameOf(const QString &path, const QString &wanted)
{
    const NumberedName name = splitName(wanted);
    const QFileInfo file(path);
    return file.absolutePath() == name.folder && name.pattern().match(file.fileName()).hasMatch();
}

QString lyricFileForWrite(const QString &wanted, const QString &recorded, const QStringList &own)
{
    const NumberedName name = splitName(wanted);
    const QString wantedName = QFileInfo(wanted).fileName();
    for (const QString &file : own) {
        const QFileInfo info(file);
        if (info.absolutePath() == name.folder && info.fileName() == wantedName)
            return name.folder + QLatin1Char('/') + wantedName;
    }
    // The folder must match as well: "/old/x(1).lrc" is not accepted for "/new/x.lrc", as after
    // the song has moved.
    if (!recorded.isEmpty() && isLyricFileNameOf(recorded, wanted))
        return name.folder + QLatin1Char('/') + QFileInfo(recorded).fileName();
    // The first match wins, so the order of `own` decides between several numbered names.
    for (const QString &file : own) {
        if (isLyricFileNameOf(file, wanted))
            return name.folder + QLatin1Char('/') + QFileInfo(file).fileName();
    }
    return getNextAvailableFileName(wanted);
}
