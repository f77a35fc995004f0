/*
 * Runs one e-mail field against two independent server requests. Losing focus posts a check whose
 * answer can only change the message line; the send button or Return posts the reset mail under
 * the loading overlay. Each kind of request remembers its latest reply object, and the finished
 * handlers drop other replies unread. A failed reset mail goes to retry(), which emits
 * sBeginNetworkLogin after a pause and so posts the same address again until the resends are used
 * up. The overlay goes away on a readable answer or with the final network error.
 */
#include "account/ForgetpwdWindow.h"
#include "ui_ForgetpwdWindow.h"

#include "account/AccountProtocol.h"
#include "account/User.h"
#include "core/NulTerminatedText.h"
#include "lyrics/LRCUrlConfig.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/LoadingWd.h"
#include "widgets/OutsideText.h"
#include "widgets/OwnedSingleShot.h"
#include "widgets/StdLineedit.h"

#include <QDebug>
#include <QEvent>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// The dialog's accent, fixed here rather than taken from the brand colours.
const char kAccent[] = "rgba(28, 141, 252, 1)";
const char kAccentHover[] = "rgba(28, 141, 252, 0.7)";

// Resends after the first attempt, so one submit posts at most seven times (1 + 6).
const int kRetryLimit = 6;

// Field messages are shown as written, in English.
const char kEnterEmail[] = "Please enter your email.";
const char kNetworkError[] = "Network error. Please try again.";

// One set for all instances. post() and retry() read it at the moment they start something, so a
// change leaves running requests and pauses as they are.
ForgetpwdWindow::Waits s_waits;

} // namespace

void ForgetpwdWindow::setWaits(const Waits &waits)
{
    s_waits = waits;
}

ForgetpwdWindow::Waits ForgetpwdWindow::waits()
{
    return s_waits;
}

ForgetpwdWindow::ForgetpwdWindow(QWidget *parent)
    : BaseDialog(parent, true)
    , ui(new Ui::ForgetpwdWindow)
{
    setObjectName(QStringLiteral("ForgetpwdWindow"));
    // Added to the base dialog's frameless dialog: a frameless tool window.
    setWindowFlags(windowFlags() | Qt::Popup);
    showCaption(false);
    enableCaptionCanMove(true);
    setCaptionHeight(70);

    // The form is built inside baseMainFrame; the ui pointers used below are valid only from here
    // on.
    ui->setupUi(baseMainFrame);
    setWindowTitle(tr("Forget Password"));
    useFrameSize();
    setBorderRadius(16);
    ui->closeBtn->move(20, 20);
    // Puts the button above its siblings, so that none of them covers it or takes its clicks.
    ui->closeBtn->raise();
    ui->forgetEmailLabel->clear();

    ui->forgetEmailEdit->setAttribute(Qt::WA_MacShowFocusRect, false);

    const QString accent = QLatin1String(kAccent);
    // Appended to the sheet the form brings, not set in its place, so that the form's own rules
    // stay in force.
    ui->widget_5->setStyleSheet(ui->widget_5->styleSheet()
                                + QStringLiteral("QPushButton#sendMailBtn { border: 0; background: %1; "
                                                 "border-radius: 4px; font-size: 16px;  color: white; }"
                                                 "QPushButton#sendMailBtn:hover { background: %2; }")
                                      .arg(accent, QLatin1String(kAccentHover)));
    ui->forgetEmailEdit->setStyleSheet(ui->forgetEmailEdit->styleSheet()
                                       + QStringLiteral("QLineEdit:focus { border: 1px solid %1; }").arg(accent));

    connect(ui->closeBtn, &QPushButton::clicked, this, &ForgetpwdWindow::onClose);
    connect(ui->signupToLoginBtn, &QPushButton::clicked, this, &ForgetpwdWindow::onToLoginBtn);
    connect(ui->sendMailBtn, &QPushButton::clicked, this, &ForgetpwdWindow::onSendMailBtnClicked);
    connect(ui->forgetEmailEdit, &StdLineedit::sStdLineeditFocusOut, this,
            &ForgetpwdWindow::onLoginEmailEditFocusOut);
    connect(ui->forgetEmailEdit, &StdLineedit::sEnter, this, &ForgetpwdWindow::onLoginEmailEditEnter);
    // The signal leads back into the same object: a resend emitted by retry() takes the same path
    // as the first send.
    connect(this, &ForgetpwdWindow::sBeginNetworkLogin, this, &ForgetpwdWindow::onBeginNetworkLogin);

    // The rules appended above take effect once the sheet is set again.
    startOwnedSingleShot(this, QStringLiteral("forgetRestyleTimer"), 10, [this] { setStyleSheet(styleSheet()); });

    m_loading = new LoadingWd(this);
    // A child that is not hidden explicitly would appear together with the dialog.
    m_loading->hide();

    // The manager emits finished for failed and aborted replies as well, so the handlers have to
    // test for success themselves.
    connect(&m_checkManager, &QNetworkAccessManager::finished, this,
            [this](QNetworkReply *reply) { onNetworkFinishedEmailCheck(reply); });
    connect(&m_forgetManager, &QNetworkAccessManager::finished, this,
            [this](QNetworkReply *reply) { onNetworkFinishedEmailForget(reply); });
}

ForgetpwdWindow::~ForgetpwdWindow()
{
    // Comes first, while the fields still exist: they are destroyed by the QWidget base, after
    // this body has run.
    StdLineedit::detachFieldsFrom(this);
    // The managers go before the dialog's QObject part: replies they abort
    // on the way must not reach the handlers.
    m_checkManager.disconnect(this);
    m_forgetManager.disconnect(this);
    // Frees only the structure of pointers; the widgets belong to the dialog's widget tree.
    delete ui;
}

bool ForgetpwdWindow::checkEmail(bool send)
{
    // The text as typed; no pattern: the server's answer decides.
    const QString text = ui->forgetEmailEdit->text();
    if (text.isEmpty()) {
        ui->forgetEmailLabel->setText(QLatin1String(kEnterEmail));
        return false;
    }
    if (send) {
        const QString url = LRCUrlConfig::Instance()->checkEmail();
        const QByteArray body = AccountProtocol::checkEmailBody(text, AccountProtocol::checkEmailActionReset());
        qDebug().noquote() << "[Forget Password]" << url << "[Args]" << AccountProtocol::forLog(body);
        // Overwriting the pointer retires an earlier check: when its reply finishes, it no longer
        // matches and is dropped.
        m_checkReply = post(m_checkManager, url, body);
    }
    return true;
}

QNetworkReply *ForgetpwdWindow::post(QNetworkAccessManager &manager, const QString &url, const QByteArray &body)
{
    // Braces, because with parentheses this line would declare a function taking a QUrl.
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // An expired time-out aborts the reply, which then finishes with an error and reaches the
    // handlers like any other failure.
    request.setTransferTimeout(s_waits.transferTimeout);
    return manager.post(request, body);
}

void ForgetpwdWindow::onSendMailBtnClicked()
{
    // Cleared here because checkEmail() writes a message but does not remove an old one.
    ui->forgetEmailLabel->clear();
    // simplified() trims the ends and shrinks inner runs of white space to one blank, then the
    // quotes go: "ab  c" typed with its quotes becomes ab c.
    const QString email = ui->forgetEmailEdit->text().simplified().remove(QLatin1Char('"'));
    // Only the emptiness test of the text as typed; no check request here.
    if (!checkEmail(false))
        return;
    // mapTo() gives the frame's origin in the dialog's coordinates, which a child's geometry
    // needs. Taken on each submit, so that the overlay fits the frame's present size.
    m_loading->setGeometry(QRect(baseMainFrame->mapTo(this, QPoint(0, 0)), baseMainFrame->size()));
    m_loading->show();
    m_loading->raise();
    onBeginNetworkLogin(email);
}

void ForgetpwdWindow::onBeginNetworkLogin(QString email)
{
    // Kept for retry(), which gets no address passed in.
    m_email = email;
    const QString url = LRCUrlConfig::Instance()->forgetPasswordEmail();
    const QByteArray body = AccountProtocol::resetMailBody(m_email);
    qDebug().noquote() << "[Forget Password]" << url << "[Args]" << AccountProtocol::forLog(body);
    m_forgetReply = post(m_forgetManager, url, body);
}

bool ForgetpwdWindow::readFinished(QNetworkReply *reply, QString *text)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer arrived, for instance because the connection failed or
    // timed out before the headers.
    if (!status.isValid()) {
        qDebug() << "QNetworkRequest::HttpStatusCodeAttribute" << status;
        return false;
    }
    // Catches transfers that broke off after the headers, and also statuses of 400 and above,
    // which Qt reports as errors.
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "QNetworkReply::NetworkError" << reply->error();
        return false;
    }
    *text = utf8UpToNul(reply->readAll());
    return true;
}

void ForgetpwdWindow::onNetworkFinishedEmailCheck(QNetworkReply *reply)
{
    // Deleted later, since the reply is still being reported; placed ahead of the comparison so
    // that dropped replies are freed too.
    reply->deleteLater();
    if (reply != m_checkReply)
        return;
    QString text;
    // A failed check stays silent and is not resent: sending the mail does not depend on it.
    if (readFinished(reply, &text))
        processResponseEmailCheck(text);
}

void ForgetpwdWindow::onNetworkFinishedEmailForget(QNetworkReply *reply)
{
    reply->deleteLater();
    // The pointer turns null when its reply is destroyed, so a stale address cannot match here.
    if (reply != m_forgetReply)
        return;
    QString text;
    if (readFinished(reply, &text))
        processResponseEmailForget(text);
    else
        retry();
}

void ForgetpwdWindow::processResponseEmailCheck(const QString &text)
{
    const AccountProtocol::Reply reply = AccountProtocol::readReply(text);
    if (!reply.isObject || reply.isSuccess())
        return;
    // The text known for the error code comes first; the server's own message serves when there is
    // none.
    QString message = User::emailErrorCodeMsg(reply.error);
    if (message.isEmpty())
        message = reply.msg;
    OutsideText::setLabel(ui->forgetEmailLabel, message);
}

void ForgetpwdWindow::processResponseEmailForget(const QString &text)
{
    const AccountProtocol::Reply reply = AccountProtocol::readReply(text);
    // An HTML page from a proxy, for example, ends here and counts as a failed transfer. The
    // overlay stays up while a resend is pending.
    if (!reply.isObject) {
        retry();
        return;
    }
    m_loading->hide();
    if (!reply.isSuccess()) {
        // A refusal is a real answer, so the next submit has all six resends again.
        m_retryCount = 0;
        OutsideText::setLabel(ui->forgetEmailLabel, reply.msg);
        return;
    }
    // The dialog stays open, the field as it was; the resends used so far
    // stay counted.
    AutoCloseMessageBox::show(tr("Please check your inbox/spam to reset password."), geometry(), this, 0, 0, false,
                              true);
}

void ForgetpwdWindow::retry()
{
    // Counting from 0, failures one to six each plan a resend and the seventh falls through to the
    // message.
    if (m_retryCount < kRetryLimit) {
        ++m_retryCount;
        // Copied into the lambda, so that the resend carries the address that failed.
        const QString email = m_email;
        startOwnedSingleShot(this, QStringLiteral("forgetResendTimer"), s_waits.resend,
                             [this, email] { emit sBeginNetworkLogin(email); });
        return;
    }
    m_retryCount = 0;
    m_loading->hide();
    ui->forgetEmailLabel->setText(QLatin1String(kNetworkError));
}

void ForgetpwdWindow::hideReturnLoginBtn()
{
    ui->signupToLoginBtn->hide();
}

void ForgetpwdWindow::onClose()
{
    reject();
}

void ForgetpwdWindow::onToLoginBtn()
{
    // Set before reject(), so that the flag is in place when the caller regains control.
    m_bToLogin = true;
    reject();
}

void ForgetpwdWindow::onLoginEmailEditFocusOut()
{
    checkEmail(true);
}

void ForgetpwdWindow::onLoginEmailEditEnter()
{
    onSendMailBtnClicked();
}

void ForgetpwdWindow::changeEvent(QEvent *event)
{
    if (event->type() != QEvent::LanguageChange) {
        QWidget::changeEvent(event);
        return;
    }
    // The message line keeps its text.
    setWindowTitle(tr("Forget Password"));
    // setupUi() wrote these texts once in the language of that moment; a later switch reaches them
    // only through these calls.
    ui->parseTipsLabel->setText(tr("Forget Password"));
    ui->loginEmailLabel_3->setText(tr("Don't worry. We will send an email to help\nyou reset your password."));
    // The leading blank belongs to the source text, by which the translation is looked up.
    ui->forgetEmailEdit->setPlaceholderText(tr(" Please enter your registered Email"));
    ui->sendMailBtn->setText(tr("Send Email"));
    ui->signupToLoginBtn->setText(tr(" Return to Login"));
}
