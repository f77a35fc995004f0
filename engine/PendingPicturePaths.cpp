#include "engine/PendingPicturePaths.h"

#include "core/FileHelpers.h"
#include "engine/Quarrioutil.h"

#include <QFileInfo>

#include <algorithm>

namespace {
// The failed state of a download (PROGRESS_STATE).
constexpr int kStateFailed = 64;
} // namespace

PendingPicturePaths *PendingPicturePaths::Instance()
{
    static PendingPicturePaths *registry = new PendingPicturePaths;
    return registry;
}

PendingPicturePaths::PendingPicturePaths(QObject *parent)
    : QObject(parent)
{
}

QString PendingPicturePaths::downloadOptions()
{
    return QStringLiteral("keep_existing=1");
}

bool PendingPicturePaths::isFree(const QString &path) const
{
    const QFileInfo info(path);
    return !info.exists() && !info.isSymLink() && !m_paths.contains(path);
}

QString PendingPicturePaths::freeName(const QString &folder, const QString &base, const QString &extension) const
{
    return generate_not_duplication_filename(folder, base, extension,
                                             [this](const QString &path) { return m_paths.contains(path); });
}

void PendingPicturePaths::listen()
{
    Quarrioutil *wrapper = Quarrioutil::Instance();
    if (!wrapper || wrapper == m_wrapper)
        return;
    if (m_wrapper)
        m_wrapper->disconnect(this);
    m_wrapper = wrapper;
    // The library reports on its own threads.
    connect(wrapper, &Quarrioutil::sDownloadOperateState, this, &PendingPicturePaths::onDownloadOperateState,
            Qt::QueuedConnection);
    connect(wrapper, &Quarrioutil::sDownloadDone, this, &PendingPicturePaths::onDownloadDone,
            Qt::QueuedConnection);
}

int PendingPicturePaths::download(const QString &url, const QString &path)
{
    Quarrioutil *wrapper = Quarrioutil::Instance();
    if (!wrapper)
        return -1;
    listen();
    // Reports reach this thread queued, after the id is filed below.
    const int id = wrapper->DownloadFile(url, path, downloadOptions(), false, 0, 0);
    if (id < 0)
        return id;
    // An id of a library that is gone (a new one counts from the start
    // again): that save reports nothing more.
    release(id);
    m_paths.insert(path);
    m_downloads.insert(id, path);
    return id;
}

void PendingPicturePaths::onDownloadOperateState(int callbackId, int operatecode)
{
    if (operatecode == kStateFailed && release(callbackId))
        emit sSaveEnded(callbackId, false);
}

void PendingPicturePaths::onDownloadDone(int callbackId, int threadIdx)
{
    Q_UNUSED(threadIdx)
    // The first completion of the id, whatever thread of the download it
    // names.
    if (release(callbackId))
        emit sSaveEnded(callbackId, true);
}

bool PendingPicturePaths::release(int callbackId)
{
    const auto found = m_downloads.find(callbackId);
    if (found == m_downloads.end())
        return false;
    const QString path = found.value();
    m_downloads.erase(found);
    // A path downloaded twice (a caller that did not take a free one) stays
    // held while either download runs.
    if (std::none_of(m_downloads.cbegin(), m_downloads.cend(), [&path](const QString &p) { return p == path; }))
        m_paths.remove(path);
    return true;
}
