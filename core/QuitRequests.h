#pragma once

#include <QObject>

#include <functional>

class QSessionManager;
class QSocketNotifier;

// The ways the desktop asks the running application to end from outside,
// each turned into a request in the GUI thread, so that the application
// leaves through its own orderly shutdown and exits with status 0:
//
// - SIGTERM, SIGINT and SIGHUP (the terminal it was started from closed;
//   a SIGHUP ignored at start, as nohup leaves it, stays ignored): the
//   handler only writes the signal's number into a pipe of this object's
//   (async-signal-safe); the pipe's reading end is watched in the GUI
//   thread, which emits quitRequested(). The handler serves one signal: a
//   second one of the same kind, while the shutdown runs, ends the process
//   the default way.
// - the end of the desktop session, in two steps. The session manager's
//   commit request goes to the session handler (with whether the user may
//   be asked), which keeps what must be kept and puts the questions; when
//   it answers false, the session manager is told that the application
//   does not want the session to end. Nothing ends there: the session may
//   still go on. Qt's own answer to the request (closing every window,
//   which would put the close questions again and could keep the
//   application in the tray) is switched off while this object lives.
//   The session manager's last message, which Qt delivers as a Quit event
//   to the application object, becomes quitRequested() instead of Qt's
//   closing of every window.
//
// One object per process, made in the GUI thread once the application
// object exists; its destructor puts the signals' former handlers back.
class QuitRequests : public QObject
{
    Q_OBJECT
public:
    // The session's end is asked for: true when the application agrees,
    // false when it wants the session to go on (the user declined a
    // question). It does not end the application.
    using SessionEndHandler = std::function<bool(bool mayAsk)>;

    explicit QuitRequests(QObject *parent = nullptr);
    ~QuitRequests() override;

    // Without one, the application agrees to every session's end.
    void setSessionEndHandler(SessionEndHandler handler) { m_sessionEnd = std::move(handler); }

    // False when the pipe or a handler could not be set up (logged): the
    // signals then end the process the default way.
    bool isWatchingSignals() const { return m_notifier != nullptr; }

    // The commit request's answer, as it is given to the session manager:
    // true when the application agrees to the end. For tests, which have no
    // session manager.
    bool answerSessionEnd(bool mayAsk);

signals:
    // A signal or the session manager asks the application to end without
    // any question. `why` names it for the log.
    void quitRequested(const QString &why);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readSignals();
    void onCommitDataRequest(QSessionManager &manager);

    QSocketNotifier *m_notifier = nullptr;
    SessionEndHandler m_sessionEnd;
    bool m_fallbackWasEnabled = true;
};
