#pragma once

#include <QString>

class QTimer;

// One picture (thumbnail or favicon) that a download row fetches for
// itself: the link and cache file of the pending download, its call id, the
// cache file once it arrived, and the bound on re-requests after failures.
// GUI thread.
class RowPicture
{
public:
    // Re-requests after failed downloads, per picture and row.
    static constexpr int kMaxReRequests = 3;

    QString url;         // link being downloaded
    QString pendingPath; // cache file being downloaded to; empty when none
    QString readyPath;   // cache file of the downloaded picture
    // Call ids of the library start at 2, so -1 is nobody's.
    int callId = -1;

    bool isOwn(int callbackId) const { return callId != -1 && callbackId == callId; }

    // Starts a download of the picture into the cache file `path` with the
    // download library's `quality` (0, or -2 to share a running download of
    // the link). A pending download keeps its link and file; every call
    // starts another download of it. Starts the row's re-apply timer
    // (2000 ms) unless it runs.
    void request(const QString &link, const QString &path, int quality, QTimer *timer);
    // A whole download of this picture ended: the pending file becomes the
    // ready one. False for other ids.
    bool finish(int callbackId);

    // A failure report of `callbackId` (a begin code, the failed state):
    // whether to request the picture again. The reports of one download
    // count once, and at most kMaxReRequests failures are answered.
    bool takeFailure(int callbackId);

    int reRequests() const { return m_reRequests; }

private:
    int m_reRequests = 0;
    int m_lastFailedCallId = -1;
};
