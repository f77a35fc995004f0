/*
 * Maps each download id to a mark that says whether a progress report has already passed the
 * high-speed mode to the library. Inserting an id files it unmarked and, with the switch on, calls
 * the library at once; the first report in onDownloading then sets the mark and calls again.
 * Switching off clears the marks, so a later switch-on is repeated at the next report. m_mutex
 * guards the map, while the switch is atomic and read outside it.
 */
#include "engine/HightSpeedManage.h"

#include "account/User.h"
#include "engine/Quarrioutil.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

namespace {

std::atomic<HightSpeedManage *> s_instance{nullptr};
QMutex s_creationMutex;

void switchLibrary(int id, bool on)
{
    if (Quarrioutil *library = Quarrioutil::Instance())
        library->SetHightSpeedDownload(id, on);
}

} // namespace

HightSpeedManage *HightSpeedManage::Instance(QObject *parent)
{
    if (HightSpeedManage *existing = s_instance.load())
        return existing;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    QMutexLocker lock(&s_creationMutex);
    if (!s_instance.load())
        s_instance.store(new HightSpeedManage(parent));
    return s_instance.load();
}

HightSpeedManage::HightSpeedManage(QObject *parent)
    : QObject(parent)
{
    if (Quarrioutil *library = Quarrioutil::Instance())
        connect(library, &Quarrioutil::sDownloading, this, &HightSpeedManage::onDownloading);
    // Sets the flag alone: unmarked downloads already in the set are switched by their next
    // progress report.
    connect(User::Instance(), &User::sUserInfoUpdate, this, [this] { m_bHightSpeed = true; });
}

void HightSpeedManage::insertDownloadId(int id)
{
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_downloads.constFind(id);
        if (found != m_downloads.constEnd() && found.value())
            return;
        m_downloads.insert(id, false);
    }
    if (m_bHightSpeed)
        switchLibrary(id, true);
}

void HightSpeedManage::eraseDownloadId(int id)
{
    QMutexLocker lock(&m_mutex);
    m_downloads.remove(id);
}

void HightSpeedManage::setHightSpeedDownload(bool on)
{
    // Held across the library calls: the set does not change half-way.
    QMutexLocker lock(&m_mutex);
    for (auto it = m_downloads.begin(); it != m_downloads.end(); ++it) {
        switchLibrary(it.key(), on);
        if (!on)
            it.value() = false;
    }
}

void HightSpeedManage::highSpeedUp()
{
    const bool on = !m_bHightSpeed;
    m_bHightSpeed = on;
    if (!on) {
        setHightSpeedDownload(false);
        return;
    }
    // The lock must end before setHightSpeedDownload, which takes the same non-recursive mutex;
    // still holding it there would deadlock.
    bool empty = false;
    {
        QMutexLocker lock(&m_mutex);
        empty = m_downloads.isEmpty();
    }
    if (!empty)
        setHightSpeedDownload(true);
}

bool HightSpeedManage::contains(int id) const
{
    QMutexLocker lock(&m_mutex);
    return m_downloads.contains(id);
}

bool HightSpeedManage::isApplied(int id) const
{
    QMutexLocker lock(&m_mutex);
    return m_downloads.value(id, false);
}

void HightSpeedManage::onDownloading(int callbackId, int, int, qlonglong, qlonglong, qlonglong, int)
{
    if (!m_bHightSpeed)
        return;
    {
        QMutexLocker lock(&m_mutex);
        if (m_downloads.isEmpty())
            return;
        const auto found = m_downloads.find(callbackId);
        if (found == m_downloads.end() || found.value())
            return;
        // Marked before the lock is released, so a second report for the same id stops above and
        // does not call the library again.
        found.value() = true;
    }
    switchLibrary(callbackId, true);
}
