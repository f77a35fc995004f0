/*
 * Follows one picture download from request to ready file, matching reports by the latest call id.
 */
#include "downloads/RowPicture.h"

#include "engine/Quarrioutil.h"

#include <QTimer>

void RowPicture::request(const QString &link, const QString &path, int quality, QTimer *timer)
{
    if (pendingPath.isEmpty()) {
        url = link;
        pendingPath = path;
    }
    // Restarting a running timer would postpone its timeout with every request.
    if (!timer->isActive())
        timer->start(2000);
    if (Quarrioutil *library = Quarrioutil::Instance())
        callId = library->DownloadFile(url, pendingPath, QString(), false, 0, quality);
}

bool RowPicture::finish(int callbackId)
{
    if (!isOwn(callbackId))
        return false;
    readyPath = pendingPath;
    pendingPath.clear();
    return true;
}

bool RowPicture::takeFailure(int callbackId)
{
    if (callbackId == m_lastFailedCallId)
        return false;
    m_lastFailedCallId = callbackId;
    // Failed ids 5, 5, 6, 7, 8 give true, false, true, true, false.
    if (m_reRequests >= kMaxReRequests)
        return false;
    ++m_reRequests;
    return true;
}
