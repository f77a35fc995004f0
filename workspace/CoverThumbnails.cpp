#include "workspace/CoverThumbnails.h"

#include "core/OutsidePicture.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmapCache>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <atomic>

namespace {
std::atomic<int> g_fileReads{0};
const int kThreads = 2;
} // namespace

namespace {
// The process-wide instance, once made (GUI thread).
QPointer<CoverThumbnails> &made()
{
    static QPointer<CoverThumbnails> instance;
    return instance;
}
} // namespace

CoverThumbnails *CoverThumbnails::instance()
{
    if (!made())
        made() = new CoverThumbnails(QCoreApplication::instance());
    return made();
}

void CoverThumbnails::endDecoding()
{
    if (!made())
        return;
    made()->m_threads->clear();
    made()->m_threads->waitForDone();
}

CoverThumbnails::CoverThumbnails(QObject *parent)
    : QObject(parent)
    , m_threads(new QThreadPool(this))
{
    m_threads->setMaxThreadCount(kThreads);
}

CoverThumbnails::~CoverThumbnails()
{
    // No decoding outlives the object its result is sent to.
    m_threads->clear();
    m_threads->waitForDone();
}

int CoverThumbnails::fileReads()
{
    return g_fileReads.load();
}

bool CoverThumbnails::find(const QString &path, QPixmap *thumbnail)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (QPixmapCache::find(path, thumbnail))
        return true;
    if (m_pending.contains(path) || m_unreadable.contains(path))
        return false;
    const int ticket = m_nextTicket++;
    m_pending.insert(path, ticket);
    m_threads->start([this, path, ticket]() {
        // A song's cover is a picture from outside: one stating more
        // pixels than OutsidePicture takes is unreadable here.
        const QImage image = OutsidePicture::read(path, QSize(kSize, kSize), OutsidePicture::Fit::Exactly);
        ++g_fileReads;
        // Queued to this object's thread; the destructor waits for the
        // decodings, so the object outlives the call being queued.
        QMetaObject::invokeMethod(
            this, [this, path, ticket, image]() { onDecoded(path, ticket, image); }, Qt::QueuedConnection);
    });
    return false;
}

void CoverThumbnails::forget(const QString &path)
{
    QPixmapCache::remove(path);
    m_unreadable.remove(path);
    m_pending.remove(path);
}

void CoverThumbnails::onDecoded(const QString &path, int ticket, const QImage &image)
{
    const auto pending = m_pending.constFind(path);
    if (pending == m_pending.constEnd() || pending.value() != ticket)
        return; // forgotten meanwhile; a later request reads the file again
    m_pending.erase(pending);
    if (image.isNull())
        m_unreadable.insert(path);
    else
        QPixmapCache::insert(path, QPixmap::fromImage(image));
    emit ready(path);
}
