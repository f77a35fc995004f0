#include "lyrics/LyricFileSaving.h"

#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/StoragePath.h"
#include "lyrics/LyricFileNames.h"
#include "lyrics/LyricTextFormats.h"
#include "mainwindow/MainWindow.h"
#include "settings/SettingDialog.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/OwnedSingleShot.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <QWidget>

#include <climits>

namespace {

const int kOpenFolderDelayMs = 2000;
// How many taken numbers a save steps over before it gives up; only reached
// when names keep turning up taken (a disk that ignores letter case, other
// writers racing for the same names).
const int kMaxNameAttempts = 1000;

// `path` with its last suffix (if any) replaced by `suffix`.
QString withSuffix(const QString &path, const QString &suffix)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? path.left(dot) : path) + QLatin1Char('.') + suffix;
}

bool somethingAt(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Writes the byte-order mark and the text; false when the file did not take
// all of it.
bool writeWithByteOrderMark(QFile &file, const QString &text)
{
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream << QChar(0xFEFF) << text;
    stream.flush();
    return stream.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
}

// The global rectangle the notes are placed over.
QRect noteArea(QWidget *widget)
{
    if (!widget)
        return QRect();
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

void showFailure(QWidget *widget)
{
    AutoCloseFailedBox::show(QCoreApplication::translate("QObject", "Download Failed"), noteArea(widget), widget,
                             true);
}

// Creates the file under the first free name from `path` on, never opening
// one that exists. False when no file could be created.
bool createNewFile(QFile &file, const QString &path)
{
    int number = nextAvailableFileNumber(path);
    QString candidate = numberedFileName(path, number);
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        qDebug().noquote() << "Saving lyrics to file:" << candidate;
        file.setFileName(candidate);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text))
            return true;
        // Taken after all (a name differing only in letter case on a disk
        // that ignores it, or a file made meanwhile): try the next number.
        if (!somethingAt(candidate) || number == INT_MAX)
            break;
        candidate = numberedFileName(path, ++number);
    }
    qWarning().noquote() << "[lyrics] cannot create" << candidate << file.errorString();
    return false;
}

} // namespace

void saveLrcFile(QString name, QString lyrics, QWidget *widget, bool isFullPath, bool modalNote)
{
    QString folder = StoragePath::Instance()->locationDirV2();

    Config *config = Config::Instance();
    if (!isFullPath && !config->getNoInitDownloadLRC()) {
        // Stored first: the dialog cannot be skipped, so it never opens twice.
        config->setNoInitDownloadLRC(true);
        SettingDialog dialog(g_mainWindow);
        dialog.toOneClickDownloadPage();
        dialog.exec();
        folder = StoragePath::Instance()->locationDirV2();
    }

    const bool isSrt = isSrtLyrics(lyrics);
    const bool isSynced = isSyncedLyrics(lyrics);
    const bool isPlain = !isSrt && !isSynced;
    QString extension = lyricExtension(config->getSettingDownloadFormat());
    // Plain lyrics are never written as subtitles.
    if (extension == QLatin1String("srt") && isPlain)
        extension = QStringLiteral("lrc");

    QString wanted = isFullPath ? name : folder + QLatin1Char('/') + name + QLatin1Char('.') + extension;
    // A full path names a subtitle file by its own suffix, whatever the
    // setting: plain lyrics go to the LRC name beside it instead, and
    // synchronised lyrics go into it as SubRip cues.
    const bool subtitlePath =
        isFullPath && QFileInfo(name).suffix().compare(QLatin1String("srt"), Qt::CaseInsensitive) == 0;
    if (subtitlePath && isPlain)
        wanted = withSuffix(wanted, QStringLiteral("lrc"));
    const bool toSubRip = isSynced && (extension == QLatin1String("srt") || subtitlePath);
    // A file's content matches its name: SubRip cues, made here or handed
    // in, go into a ".srt" file only, never into a name that readers of LRC
    // or text files open.
    if ((toSubRip || isSrt) && QFileInfo(wanted).suffix().compare(QLatin1String("srt"), Qt::CaseInsensitive) != 0)
        wanted = withSuffix(wanted, QStringLiteral("srt"));

    QFile file;
    if (!createNewFile(file, wanted)) {
        showFailure(widget);
        return;
    }

    bool written = false;
    if (toSubRip) {
        written = saveSyncedLyricsAsSrtPath(lyrics, file);
    } else {
        written = writeWithByteOrderMark(file, lyrics);
        file.close();
        written = written && file.error() == QFileDevice::NoError;
    }
    if (!written) {
        // A full disk, a failing device or lyrics too large to convert: no
        // half-written lyric file stays.
        qWarning().noquote() << "[lyrics] cannot write" << file.fileName() << file.errorString();
        file.remove();
        showFailure(widget);
        return;
    }

    const QString savedFolder = QFileInfo(file.fileName()).absolutePath();
    AutoCloseMessageBox::show(QCoreApplication::translate("QObject", "Download successfully."), noteArea(widget),
                              widget, 0, 0, false, modalNote);
    QObject *owner = widget ? static_cast<QObject *>(widget) : QCoreApplication::instance();
    startOwnedSingleShot(owner, QStringLiteral("openFolderTimer"), modalNote ? 0 : kOpenFolderDelayMs,
                         [savedFolder]() { open_file_folder(savedFolder); });
}

bool saveSyncedLyricsAsSrtPath(QString &lrc, QFile &file)
{
    bool converted = false;
    const QString srt = convertSyncedLrcToSrt(lrc, &converted);
    if (!converted) {
        qWarning().noquote() << "[lyrics] lyrics too large for SubRip, not written:" << file.fileName();
        file.close();
        return false;
    }
    const bool ready = (file.isOpen() && file.isWritable()) || file.open(QIODevice::WriteOnly | QIODevice::Text);
    if (!ready) {
        qWarning().noquote() << "无法打开文件:" << file.fileName();
        return false;
    }
    const bool written = writeWithByteOrderMark(file, srt);
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

QString sanitizeForFileName(const QString &name)
{
    static const QRegularExpression forbidden(QStringLiteral("[/\\\\:*?\"<>|]"));
    QString sanitized = name;
    return sanitized.replace(forbidden, QStringLiteral("_"));
}
