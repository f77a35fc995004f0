#include "engine/SubtitleDownloader.h"

#include "core/FileHelpers.h"
#include "data/Database.h"
#include "engine/LibraryFilePlaces.h"
#include "engine/Quarrioutil.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <optional>

namespace {

SubtitleDownloader *s_instance = nullptr;

// The wrapper whose signals the downloader follows; a test may make a new
// one, which is then followed instead.
QPointer<Quarrioutil> s_followed;

} // namespace

SubtitleDownloader *SubtitleDownloader::Instance()
{
    if (!s_instance)
        s_instance = new SubtitleDownloader;
    return s_instance;
}

SubtitleDownloader::SubtitleDownloader(QObject *parent)
    : QObject(parent)
{
}

void SubtitleDownloader::download(int rowId, QString url, const QString &path)
{
    Q_ASSERT(QThread::currentThread() == thread());
    qDebug() << "[SubtitleDownloader::download]" << url << path << rowId;
    Quarrioutil *wrapper = Quarrioutil::Instance();
    if (!wrapper)
        return;
    if (s_followed != wrapper) {
        s_followed = wrapper;
        connect(wrapper, &Quarrioutil::sDownloadDone, this, &SubtitleDownloader::onDownloadDone);
        connect(wrapper, &Quarrioutil::sConvertSubtitleToLyric, this,
                &SubtitleDownloader::onConvertSubtitleToLyric);
    }

    const QFileInfo target(path);
    Task task;
    task.baseName = target.completeBaseName();
    task.temporaryPath = target.absolutePath() + QLatin1Char('/') + QUuid::createUuid().toString()
        + QLatin1Char('.') + target.suffix();
    task.waitsForConversion = target.suffix() != QLatin1String("vtt");
    task.rowId = rowId;
    const int id = wrapper->DownloadFile(url, task.temporaryPath, QString(), false, 0, 0);
    // The done report is queued to this thread, so the task is in place
    // before it is handled.
    m_tasks.insert(id, task);
}

void SubtitleDownloader::onDownloadDone(int callbackId, int threadIdx)
{
    if (threadIdx != -1)
        return;
    QTimer::singleShot(m_renameDelayMs, this, [this, callbackId] {
        const auto found = m_tasks.constFind(callbackId);
        if (found != m_tasks.constEnd() && !found->waitsForConversion)
            doRenameFile(callbackId);
    });
}

void SubtitleDownloader::onConvertSubtitleToLyric(int callbackId, QString resultfile)
{
    Q_UNUSED(resultfile)
    doRenameFile(callbackId);
}

void SubtitleDownloader::doRenameFile(int id)
{
    const auto found = m_tasks.constFind(id);
    if (found == m_tasks.constEnd())
        return;
    const Task task = found.value();
    if (!QFile::exists(task.temporaryPath)) {
        qDebug().noquote() << "no[exists] " + task.temporaryPath;
        return;
    }

    const QFileInfo temporary(task.temporaryPath);
    // The folder goes in as the base of the search, so that only the new
    // name is cleaned, never the user's folder path.
    const QString folder = temporary.absolutePath() + QLatin1Char('/');
    const QString finalPath = folder
        + generate_not_duplication_filename(folder, task.baseName + QStringLiteral("_temp"),
                                            QLatin1Char('.') + temporary.suffix());
    QString error;
    const bool moved = move_file_checked(task.temporaryPath, finalPath, &error);
    qDebug().noquote() << "[Rename subtitles] " + task.temporaryPath + " to " + finalPath
            + (moved ? QStringLiteral("Done.") : QStringLiteral("Failed."));
    if (!moved)
        qWarning().noquote() << "[SubtitleDownloader] the subtitles stay at" << task.temporaryPath
                             << ":" << error;

    // A file that could not be moved is kept where it is and recorded there.
    if (task.rowId != -1)
        Database::Instance()->insertDownloadedSubtitles(task.rowId,
                                                        moved ? finalPath : task.temporaryPath);
    m_tasks.remove(id);
}

void SubtitleDownloader::renameSubtitles(int rowId, const QString &newPath)
{
    const QFileInfo target(newPath);
    const QString base = target.absolutePath() + QLatin1Char('/') + target.completeBaseName();
    const QVector<QString> paths = Database::Instance()->getDownloadedSubtitles(rowId);
    // A file another row's record names stays where that record finds it;
    // this row's record goes on naming it too.
    const QSet<QString> named = Database::Instance()->downloadedSubtitlesNamedElsewhere(paths, {rowId});
    for (const QString &oldPath : paths) {
        const QString movedPath = base + QLatin1Char('.') + QFileInfo(oldPath).suffix();
        if (movedPath == oldPath || named.contains(oldPath))
            continue;
        QString error;
        // A file already there is not overwritten; the record then keeps
        // pointing at the file that stayed.
        if (!move_file_checked(oldPath, movedPath, &error)) {
            qDebug().noquote() << "[SubtitleDownloader::renameSubtitles]" << error;
            continue;
        }
        Database::Instance()->updateDownloadedSubtitles(rowId, oldPath, movedPath);
    }
}

void SubtitleDownloader::removeSubtitleOrLrc(int rowId)
{
    removeSubtitlesOrLrcs({rowId});
}

void SubtitleDownloader::removeSubtitlesOrLrcs(const QVector<int> &rowIds, LibraryFilePlaces *places)
{
    Database *database = Database::Instance();
    QVector<int> locationIds;
    const QVector<QString> paths = database->getDownloadedSubtitles(rowIds, &locationIds);
    if (!paths.isEmpty()) {
        // A file another row's record names stays: a download that took the
        // name a vanished file had freed.
        const QSet<QString> named = database->downloadedSubtitlesNamedElsewhere(paths, rowIds);
        std::optional<LibraryFilePlaces> ownPlaces;
        if (!places)
            places = &ownPlaces.emplace();
        for (int i = 0; i < paths.size(); ++i) {
            if (!named.contains(paths.at(i)))
                places->remove(paths.at(i), locationIds.at(i));
        }
    }
    database->removeDownloadedSubtitles(rowIds);
}
