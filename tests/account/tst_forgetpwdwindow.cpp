// The forgotten-password dialog against a loopback account server: what the
// e-mail check and the reset mail carry, the answers, the resends with their
// pause and the transfer time-out, and the language change.
#include "account/ForgetpwdWindow.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "lyrics/LRCUrlConfig.h"
#include "tests/support/AccountReplies.h"
#include "tests/support/ClientConfigReply.h"
#include "tests/support/FifoProbe.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "widgets/LoadingWd.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

const QString kCheckPath = QStringLiteral("/api/win/songvane/checkEmail");
const QString kResetPath = QStringLiteral("/api/win/songvane/password/email");
const QString kNetworkError = QStringLiteral("Network error. Please try again.");

QLineEdit *field(ForgetpwdWindow &dialog)
{
    return dialog.findChild<QLineEdit *>(QStringLiteral("forgetEmailEdit"));
}

QString message(ForgetpwdWindow &dialog)
{
    return dialog.findChild<QLabel *>(QStringLiteral("forgetEmailLabel"))->text();
}

bool loadingShown(ForgetpwdWindow &dialog)
{
    // Shown over the form, whether or not the dialog itself is on screen.
    return !dialog.findChild<LoadingWd *>()->isHidden();
}

} // namespace

class TestForgetpwdWindow : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    ForgetpwdWindow::Waits m_waits;
    QElapsedTimer m_clock;
    QMutex m_timesMutex;
    QList<qint64> m_resetArrivals;

    // Answers the reset mail with `answer` and notes when each request came.
    void resetRoute(std::function<HttpResponse(const HttpRequest &)> answer)
    {
        m_server.route("POST", kResetPath, [this, answer](const HttpRequest &request) {
            {
                QMutexLocker locker(&m_timesMutex);
                m_resetArrivals << m_clock.elapsed();
            }
            return answer(request);
        });
    }

    QList<qint64> resetArrivals()
    {
        QMutexLocker locker(&m_timesMutex);
        return m_resetArrivals;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        m_clock.start();
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
        LRCUrlConfig::Instance()->parseConfig(clientConfigReply(QJsonObject{
            {QStringLiteral("checkEmail"), QStringLiteral("/win/songvane/checkEmail")},
            {QStringLiteral("forgetPasswordEmail"), QStringLiteral("/win/songvane/password/email")},
            {QStringLiteral("argSite"), 18},
            {QStringLiteral("argProduct"), 1}}));
        QCOMPARE(LRCUrlConfig::Instance()->forgetPasswordEmail(), m_server.url() + kResetPath);
        // Only the silent server's row waits for the transfer time-out; every
        // other request gets time enough to arrive on a busy machine.
        m_waits.transferTimeout = 10000;
        m_waits.resend = 40;
        ForgetpwdWindow::setWaits(m_waits);
    }

    void init()
    {
        m_server.clearRoutes();
        m_server.clearRequests();
        m_server.route("POST", kCheckPath, accountReply(QStringLiteral("00000"), QStringLiteral("success")));
        ForgetpwdWindow::setWaits(m_waits);
        QMutexLocker locker(&m_timesMutex);
        m_resetArrivals.clear();
    }

    // Destroyed while shown with the focus in a field: the field's focus-out
    // on the way out reaches no form that is gone (seen under valgrind).
    void destroyedWhileFocused()
    {
        auto dialog = std::make_unique<ForgetpwdWindow>();
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("forgetEmailEdit"));
        QVERIFY(field);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        dialog.reset();
    }

    void formAndWindow()
    {
        ForgetpwdWindow dialog;
        QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dialog.findChild<QFrame *>(QStringLiteral("baseMainFrame"))->size(), QSize(416, 324));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("closeBtn"))->geometry(), QRect(20, 20, 12, 12));
        QCOMPARE(dialog.findChild<QTimer *>(QStringLiteral("forgetRestyleTimer"))->interval(), 10);
        QCOMPARE(field(dialog)->placeholderText(), QStringLiteral(" Please enter your registered Email"));
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        auto *back = dialog.findChild<QPushButton *>(QStringLiteral("signupToLoginBtn"));
        dialog.hideReturnLoginBtn();
        QVERIFY(back->isHidden());
    }

    void emptyFieldSendsNothing()
    {
        ForgetpwdWindow dialog;
        dialog.onSendMailBtnClicked();
        QCOMPARE(message(dialog), QStringLiteral("Please enter your email."));
        dialog.onLoginEmailEditFocusOut();
        QCOMPARE(message(dialog), QStringLiteral("Please enter your email."));
        QVERIFY(!loadingShown(dialog));
        QTest::qWait(50);
        QVERIFY(m_server.requests().isEmpty());
    }

    void requestBodies_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("blanks only") << "   " << "";
        QTest::newRow("quotes") << "\"ann\"@example.org" << "ann@example.org";
        QTest::newRow("blank runs") << "  ann   lee@example.org " << "ann lee@example.org";
        QTest::newRow("no @: the server decides") << "ann" << "ann";
        QTest::newRow("backslash") << "ann\\@example.org" << "ann\\@example.org";
        QTest::newRow("emoji") << QString::fromUtf8("\xf0\x9f\x98\x80@example.org")
                               << QString::fromUtf8("\xf0\x9f\x98\x80@example.org");
        const QString longAddress = QString(300, QLatin1Char('a')) + "@example.org";
        QTest::newRow("300 letters before the @") << longAddress << longAddress;
    }

    // The check on focus-out carries the text as typed, the reset mail the
    // cleaned text; both are valid JSON.
    void requestBodies()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        m_server.route("POST", kResetPath, accountReply(QStringLiteral("20003"), QStringLiteral("unknown")));
        ForgetpwdWindow dialog;
        field(dialog)->setText(typed);
        dialog.onLoginEmailEditFocusOut();
        QVERIFY(m_server.waitForRequests(kCheckPath, 1, 10000));
        QCOMPARE(bodyOf(m_server.requests(kCheckPath).first()),
                 (QJsonObject{{"email", typed}, {"site", 18}, {"action", "reset"}}));

        dialog.onLoginEmailEditEnter();
        QVERIFY(loadingShown(dialog));
        QVERIFY(m_server.waitForRequests(kResetPath, 1, 10000));
        QCOMPARE(bodyOf(m_server.requests(kResetPath).first()),
                 (QJsonObject{{"email", sent}, {"site", 18}, {"product", 1}}));
        QTRY_COMPARE(message(dialog), QStringLiteral("unknown"));
        QVERIFY(!loadingShown(dialog));
        // Send Email itself sends no check.
        QCOMPARE(m_server.requestCount(kCheckPath), 1);
    }

    // The toast asks to look in the inbox; the dialog stays open as it was.
    void successKeepsTheDialogOpen()
    {
        m_server.route("POST", kResetPath, accountReply(QStringLiteral("00000"), QStringLiteral("success")));
        ForgetpwdWindow dialog;
        int toastMs = 0;
        TestSupport::ModalAnswerer toasts([&](QWidget *toast) {
            toastMs = toast->findChild<QTimer *>(QStringLiteral("closeTimer"))->interval();
        });
        dialog.show();
        field(dialog)->setText(QStringLiteral("ann@example.org"));
        dialog.onSendMailBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(toasts.seen, QStringList{"AutoCloseMessageBox"}, 10000);
        QCOMPARE(toasts.texts, QStringList{"Please check your inbox/spam to reset password."});
        QCOMPARE(toastMs, 2500);
        QTRY_VERIFY(!loadingShown(dialog));
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.m_bToLogin);
        QCOMPARE(field(dialog)->text(), QStringLiteral("ann@example.org"));
        QCOMPARE(message(dialog), QString());
    }

    void refusalShowsTheServersMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("non-ASCII")
            << QString::fromUtf8("Adresse inconnue \xe2\x80\x94 \xe6\x9c\xaa\xe7\x99\xbb\xe9\x8c\xb2");
        // "%1" is a FIFO of the test's: the image is never read (the window
        // would block for good), the markup shows as text.
        QTest::newRow("markup naming a file") << "<img src=\"%1\"><b>Unknown</b> address";
    }

    void refusalShowsTheServersMessage()
    {
        QFETCH(QString, text);
        QTemporaryDir folder;
        TestSupport::FifoProbe fifo(folder.path());
        QVERIFY(fifo.made());
        if (text.contains(QLatin1String("%1")))
            text = text.arg(fifo.path());
        m_server.route("POST", kResetPath, accountReply(QStringLiteral("20003"), text));
        ForgetpwdWindow dialog;
        dialog.show();
        field(dialog)->setText(QStringLiteral("ann@example.org"));
        dialog.onSendMailBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(message(dialog), text, 10000);
        auto *line = dialog.findChild<QLabel *>(QStringLiteral("forgetEmailLabel"));
        line->sizeHint();
        line->grab();
        QVERIFY(!fifo.opened());
        QCOMPARE(line->textFormat(), Qt::PlainText);
        QVERIFY(!loadingShown(dialog));
        QCOMPARE(m_server.requestCount(kResetPath), 1);
    }

    void failedTransfers_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("HTTP 500") << "500";
        QTest::newRow("not JSON") << "not JSON";
        QTest::newRow("accepts and never answers") << "silent";
    }

    // Seven requests, each after the previous one failed and the pause
    // passed (a silent server fails at the transfer time-out), then the
    // network error.
    void failedTransfers()
    {
        QFETCH(QString, failure);
        HttpResponse response = HttpResponse::text(500, "busy");
        if (failure == QLatin1String("not JSON"))
            response = HttpResponse::text(200, "<html>busy</html>");
        if (failure == QLatin1String("silent"))
            response.neverAnswer = true;
        resetRoute([response](const HttpRequest &) { return response; });

        // The silent server's time-out is long enough for a request to
        // arrive on a busy machine before the client gives it up.
        const bool silent = failure == QLatin1String("silent");
        ForgetpwdWindow::Waits waits = m_waits;
        if (silent)
            waits.transferTimeout = 2000;
        ForgetpwdWindow::setWaits(waits);
        const int allTries = 14 * (waits.resend + (silent ? waits.transferTimeout : 0));

        ForgetpwdWindow dialog;
        field(dialog)->setText(QStringLiteral("ann@example.org"));
        dialog.onSendMailBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(message(dialog), kNetworkError, 30000 + allTries);
        QVERIFY(!loadingShown(dialog));
        const QList<qint64> arrivals = resetArrivals();
        QCOMPARE(arrivals.size(), 7);
        // An answered request arrives before its answer leaves, and the next
        // one goes out the pause after the answer came: whatever the
        // machine's delays, the server sees at least the pause between two.
        // A silent one is given up the time-out after it went out; its
        // arrival may lag behind its sending, so half the time-out is what
        // the server can be sure to see.
        const int gap = waits.resend + (silent ? waits.transferTimeout / 2 : 0);
        for (int i = 1; i < arrivals.size(); ++i)
            QVERIFY2(arrivals.at(i) - arrivals.at(i - 1) >= gap,
                     qPrintable(QStringLiteral("gap %1: %2 ms").arg(i).arg(arrivals.at(i) - arrivals.at(i - 1))));

        // Nothing further; a new send counts from 0 again.
        QTest::qWait(3 * waits.resend);
        QCOMPARE(m_server.requestCount(kResetPath), 7);
        dialog.onSendMailBtnClicked();
        QCOMPARE(message(dialog), QString());
        QTRY_COMPARE_WITH_TIMEOUT(message(dialog), kNetworkError, 30000 + allTries);
        QCOMPARE(m_server.requestCount(kResetPath), 14);
    }

    // A resend waits for its own timer, which goes with the dialog.
    void pendingResendDiesWithTheDialog()
    {
        ForgetpwdWindow::Waits waits = m_waits;
        waits.resend = 200;
        ForgetpwdWindow::setWaits(waits);
        resetRoute([](const HttpRequest &) { return HttpResponse::text(500, "busy"); });
        {
            ForgetpwdWindow dialog;
            field(dialog)->setText(QStringLiteral("ann@example.org"));
            dialog.onSendMailBtnClicked();
            QVERIFY(m_server.waitForRequests(kResetPath, 1, 10000));
            QTRY_VERIFY(dialog.findChild<QTimer *>(QStringLiteral("forgetResendTimer")));
            QCOMPARE(dialog.findChild<QTimer *>(QStringLiteral("forgetResendTimer"))->interval(), 200);
        }
        QTest::qWait(400);
        ForgetpwdWindow::setWaits(m_waits);
        QCOMPARE(m_server.requestCount(kResetPath), 1);
    }

    void emailCheckAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("not registered") << 200 << accountReply("20003", "This email is not registered.").body
                                        << "This email is not registered.";
        QTest::newRow("known") << 200 << accountReply("00000", "ok").body << "";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "";
        QTest::newRow("HTTP 500") << 500 << accountReply("20003", "unknown").body << "";
    }

    void emailCheckAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        m_server.route("POST", kCheckPath, HttpResponse::text(status, body, "application/json"));
        ForgetpwdWindow dialog;
        field(dialog)->setText(QStringLiteral("ann@example.org"));
        dialog.onLoginEmailEditFocusOut();
        QVERIFY(m_server.waitForRequests(kCheckPath, 1, 10000));
        if (!shown.isEmpty()) {
            QTRY_COMPARE(message(dialog), shown);
        } else {
            QTest::qWait(100);
            QCOMPARE(message(dialog), QString());
        }
        QCOMPARE(m_server.requestCount(kResetPath), 0);
    }

    // The message stays; the explanation gains its line break.
    void languageChange()
    {
        ForgetpwdWindow dialog;
        dialog.onSendMailBtnClicked();
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&dialog, &change);
        QCOMPARE(message(dialog), QStringLiteral("Please enter your email."));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("loginEmailLabel_3"))->text(),
                 QStringLiteral("Don't worry. We will send an email to help\nyou reset your password."));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("sendMailBtn"))->text(), QStringLiteral("Send Email"));
    }
};

SONGVANE_TEST_MAIN(TestForgetpwdWindow)
#include "tst_forgetpwdwindow.moc"
