#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One running copy of the application per data folder, so that no two
// processes share one database. The copy that claims the folder holds a lock
// file in it for its whole run (a lock left by a copy that crashed is taken
// over) and listens on a local socket named after the folder. A later start
// finds the lock held, asks the running copy over that socket to show its
// window (the "show" message the main window handles) and ends.
//
// Only {"type":"show"} is understood on the socket; anything else is
// dropped. A request that arrives while start-up is still under way is kept
// until startDelivering(). GUI thread.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // `dataFolder`: the application-data folder, with or without a final "/".
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens for later starts: true, this start runs.
    // When another copy holds the lock it is asked to show its window, and
    // the answer is false: this start ends, also when the holder does not
    // answer within a few seconds. A lock whose process no longer runs is
    // taken over; a lock that cannot be written at all (a read-only folder)
    // keeps the application from nothing.
    bool claim();

    // From now on a request to show reaches the main window at once (through
    // IPCClient's in-process message signal); one kept before goes now.
    void startDelivering();
    // Whether a request to show waits for startDelivering().
    bool hasPendingShow() const { return m_showPending; }

    // The lock file in the data folder and the name of the local socket.
    static QString lockFilePath(const QString &dataFolder);
    static QString serverName(const QString &dataFolder);

private:
    // Sends the running copy the request to show its window; true when it
    // was written. Waits at most a few seconds.
    bool askRunningCopyToShow();
    void listen();
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);
    void showRequested();

    const QString m_dataFolder;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
    bool m_delivering = false;
    bool m_showPending = false;
};
