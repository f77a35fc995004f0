#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>

#include <atomic>

// The one high-speed switch of the application and the downloads it applies
// to. Keeps the download library's per-download mode in line with it: with
// the switch on, a download is switched on when it enters the set and once
// more at its first progress report.
//
// Threads: lives in the GUI thread, where onDownloading, setHightSpeedDownload
// and highSpeedUp run. insertDownloadId and eraseDownloadId may be called
// from any thread (requests and library callbacks).
class HightSpeedManage : public QObject
{
    Q_OBJECT
public:
    // Created by the first call made in the GUI thread (start-up makes it
    // right after the library wrapper) and never freed. From another thread
    // before that, returns null: it is never created on a library thread.
    static HightSpeedManage *Instance(QObject *parent = nullptr);

    // A download enters the set with its mark cleared (unless it is there
    // and marked already); with the switch on it is switched on.
    void insertDownloadId(int id);
    void eraseDownloadId(int id);
    // Switches every download of the set, in ascending id order; switching
    // off clears every mark.
    void setHightSpeedDownload(bool on);
    // Toggles the switch.
    void highSpeedUp();

    // Whether a download is in the set, and whether it is marked applied.
    bool contains(int id) const;
    bool isApplied(int id) const;

    // The switch; read without a lock.
    std::atomic<bool> m_bHightSpeed{false};

public slots:
    void onDownloading(int callbackId, int threadbits, int threadIdx, qlonglong totoalSize,
                       qlonglong threadBlocksize, qlonglong downloadedSize, int downloadSpeed);

private:
    explicit HightSpeedManage(QObject *parent);

    mutable QMutex m_mutex;
    QMap<int, bool> m_downloads;
};
