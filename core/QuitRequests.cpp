#include "core/QuitRequests.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// SIGHUP: the terminal the application was started from was closed.
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Shared with the signal handler: the pipe's ends and the handlers that
// were there before. One object at a time owns them.
int s_pipe[2] = {-1, -1};
struct sigaction s_previous[sizeof kSignals / sizeof kSignals[0]];
bool s_installed = false;

// Async-signal-safe: one byte into a non-blocking pipe; a full pipe
// already holds a request.
extern "C" void onQuitSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    const ssize_t written = ::write(s_pipe[1], &byte, 1);
    (void)written;
    errno = saved;
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

void closePipe()
{
    for (int &fd : s_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace

QuitRequests::QuitRequests(QObject *parent)
    : QObject(parent)
{
    if (s_installed) {
        qWarning() << "[QuitRequests] the signals are watched already: this object does not watch them";
    } else if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning() << "[QuitRequests] no pipe for the signals:" << std::strerror(errno);
        s_pipe[0] = s_pipe[1] = -1;
    } else {
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        // A second signal of the kind, while the shutdown runs, ends the
        // process the default way.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        bool installed = true;
        for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
            if (::sigaction(kSignals[i], nullptr, &s_previous[i]) != 0) {
                installed = false;
                continue;
            }
            // Started to outlive its terminal (nohup): that stays so.
            if (kSignals[i] == SIGHUP && s_previous[i].sa_handler == SIG_IGN)
                continue;
            installed = ::sigaction(kSignals[i], &action, nullptr) == 0 && installed;
        }
        if (installed) {
            s_installed = true;
            m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
            connect(m_notifier, &QSocketNotifier::activated, this, &QuitRequests::readSignals);
        } else {
            qWarning() << "[QuitRequests] the signals' handler could not be set:" << std::strerror(errno);
            for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
                ::sigaction(kSignals[i], &s_previous[i], nullptr);
            closePipe();
        }
    }

    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_fallbackWasEnabled = QGuiApplication::isFallbackSessionManagementEnabled();
        QGuiApplication::setFallbackSessionManagementEnabled(false);
        connect(application, &QGuiApplication::commitDataRequest, this, &QuitRequests::onCommitDataRequest,
                Qt::DirectConnection);
    }
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

QuitRequests::~QuitRequests()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setFallbackSessionManagementEnabled(m_fallbackWasEnabled);
    if (!m_notifier)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        ::sigaction(kSignals[i], &s_previous[i], nullptr);
    closePipe();
    s_installed = false;
}

bool QuitRequests::answerSessionEnd(bool mayAsk)
{
    // Nothing to ask: the session manager's last message ends the
    // application.
    return !m_sessionEnd || m_sessionEnd(mayAsk);
}

bool QuitRequests::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        emit quitRequested(QStringLiteral("the session manager"));
        return true;
    }
    return false;
}

void QuitRequests::readSignals()
{
    unsigned char bytes[16];
    int first = 0;
    ssize_t got = 0;
    while ((got = ::read(s_pipe[0], bytes, sizeof bytes)) > 0) {
        if (!first)
            first = bytes[0];
    }
    if (!first)
        return;
    qDebug() << "[QuitRequests]" << signalName(first) << "received: the application ends";
    emit quitRequested(QString::fromLatin1(signalName(first)));
}

void QuitRequests::onCommitDataRequest(QSessionManager &manager)
{
    // The user is asked only with the session manager's leave, which is
    // asked for only when there is someone to ask.
    const bool mayAsk = m_sessionEnd && manager.allowsInteraction();
    const bool ends = answerSessionEnd(mayAsk);
    if (mayAsk)
        manager.release();
    if (!ends)
        manager.cancel();
}
