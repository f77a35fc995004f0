#pragma once

#include "lyrics/ID3Info.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;

// Matches the lyrics of one audio file on the lyrics server: asks
// "/songsMatch" for candidate songs, then "/lyrics" for the candidates one
// after another until one has lyrics. Works on its own copy of the record,
// reports exactly once through ID3DataManage::sSearchID3Finish, then emits
// sNextTask and deletes itself. Lives and runs in the GUI thread; the match
// queue's dispatcher only posts the start.
class ID3SearchTask : public QObject
{
    Q_OBJECT
public:
    // The parent is ignored: a task owns itself once started.
    explicit ID3SearchTask(ID3Info info, QObject *parent = nullptr);

    // Starts the match from this thread's event loop and returns at once.
    void searchLRC();

    // Sends through `manager` (which must live in this task's thread) instead
    // of a manager of the task's own. The match queue gives all its tasks one
    // manager, so one kept-alive connection serves a whole Auto Match.
    void setNetworkManager(QNetworkAccessManager *manager);

    // Each request of a task ("/songsMatch" and every "/lyrics") is abandoned
    // after this many milliseconds (10000). Test seam.
    static void setRequestTimeoutMs(int ms);
    static int requestTimeoutMs();

signals:
    // The task has reached its end; the queue may start the next one.
    void sNextTask();

public slots:
    void sendLRCRequest();
    void onSearchLRCResult();

private:
    QNetworkAccessManager *manager();
    QNetworkReply *get(const QUrl &url);
    void tryFetchLyrics(QStringList keys);
    void onLyricsReply(QNetworkReply *reply, const QStringList &remaining);
    void lyricsFound(const QString &plain, const QString &synced);
    void fail();
    void report(int ret);

    ID3Info info;
    QPointer<QNetworkAccessManager> m_manager;
    bool m_reported = false;
};
