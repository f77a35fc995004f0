/*
 * Takes the e-mail change form from typed text to a sign-in under the new address, over two
 * independent request paths. The check path starts when the new e-mail field loses focus or the
 * language changes, and ends in a label; it does not hold up a submit. The change path runs from
 * onSubmitBtnClicked() through onBeginNetworkLogin() and onNetworkFinishedEmailChange() to
 * processResponseEmailChange(), and retry() leads back to the send by a timer and a signal.
 * m_checkReply and m_changeReply decide which answer counts, so a send must store its reply there.
 * The sign-in and the toast let events run, so the dialog may have ended or be gone when they
 * return.
 */
#include "account/ChangeEmailWindow.h"
#include "ui_ChangeEmailWindow.h"

#include "account/AccountProtocol.h"
#include "account/User.h"
#include "account/PasswordRule.h"
#include "core/Config.h"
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
#include <QPixmap>
#include <QTimer>

namespace {

// The dialog's accent, fixed here rather than taken from the brand colours.
const char kAccent[] = "rgba(28, 141, 252, 1)";
const char kAccentHover[] = "rgba(28, 141, 252, 0.7)";

// Counts resends, not attempts: a change that keeps failing goes out 1 + 6 = 7 times before the
// network message shows.
const int kRetryLimit = 6;

// Field messages are shown as written, in English.
const char kEnterEmail[] = "Please enter your email.";
const char kNetworkError[] = "Network error. Please try again.";
// The new e-mail's line after a language change.
const char kNewEmailFormText[] = "Email is not registered.";

// One set of waits for all dialogs of this class. post() and retry() read it when they start a
// wait, so a wait already running keeps its old length.
ChangeEmailWindow::Waits s_waits;

// What is sent of a typed text: outer white space removed, inner runs
// collapsed to one blank, double quotes removed.
QString cleaned(const QString &typed)
{
    return typed.simplified().remove(QLatin1Char('"'));
}

} // namespace

void ChangeEmailWindow::setWaits(const Waits &waits)
{
    s_waits = waits;
}

ChangeEmailWindow::Waits ChangeEmailWindow::waits()
{
    return s_waits;
}

ChangeEmailWindow::ChangeEmailWindow(QWidget *parent)
    : BaseDialog(parent, true)
    , ui(new Ui::ChangeEmailWindow)
{
    setObjectName(QStringLiteral("ChangeEmailWindow"));
    // Added to the base dialog's frameless dialog: a frameless tool window.
    setWindowFlags(windowFlags() | Qt::Popup);
    // Escape rejects; Return and Enter reach the dialog's own handling.
    m_bHandleDialogKeys = true;
    showCaption(false);
    enableCaptionCanMove(true);
    setCaptionHeight(70);

    // Must come before the first use of a ui member: the pointers in the Ui struct are not set
    // until setupUi() has created the widgets.
    ui->setupUi(baseMainFrame);
    setWindowTitle(tr("Change email address"));
    useFrameSize();
    setBorderRadius(16);
    ui->closeBtn->move(20, 20);
    ui->closeBtn->raise();
    ui->changeEmailLabel->clear();
    ui->changeNewEmailLabel->clear();
    ui->changePwdLabel->clear();

    connect(ui->changeNewEmailEdit, &StdLineedit::sStdLineeditFocusOut, this,
            &ChangeEmailWindow::onChangeNewEmailEditFocusOut);
    connect(ui->changePwdEdit, &StdLineedit::sStdLineeditFocusOut, this, &ChangeEmailWindow::onChangePwdEditFocusOut);
    connect(ui->changeNewEmailEdit, &StdLineedit::sStdLineeditFocusIn, this,
            &ChangeEmailWindow::onChangeNewEmailEditFocusIn);
    connect(ui->changePwdEdit, &StdLineedit::sStdLineeditFocusIn, this, &ChangeEmailWindow::onChangePwdEditFocusIn);
    connect(ui->changeNewEmailEdit, &StdLineedit::sEnter, this, &ChangeEmailWindow::onChangeNewEmailEditEnter);
    connect(ui->changePwdEdit, &StdLineedit::sEnter, this, &ChangeEmailWindow::onChangePwdEditEnter);
    connect(ui->closeBtn, &QPushButton::clicked, this, &ChangeEmailWindow::onClose);

    ui->loginPwdEye->setNormalIcon(QPixmap(QStringLiteral(":/image/pwd_normal@2x.png")));
    ui->loginPwdEye->setIconHover(QPixmap(QStringLiteral(":/image/pwd_normal_active@2x.png")));
    ui->loginPwdEye->setCheckedIcon(QPixmap(QStringLiteral(":/image/pwd_open@2x.png")));
    ui->loginPwdEye->setCheckedIconHover(QPixmap(QStringLiteral(":/image/pwd_open_active@2x.png")));
    connect(ui->loginPwdEye, &QPushButton::toggled, this, &ChangeEmailWindow::onPwdEyeToggle);

    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (QLineEdit *field : {static_cast<QLineEdit *>(ui->changeEmailEdit),
                             static_cast<QLineEdit *>(ui->changeNewEmailEdit),
                             static_cast<QLineEdit *>(ui->changePwdEdit)})
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui->loginPwdEye->hide();

    // The current address only until a submit: onBeginNetworkLogin() then overwrites the member
    // with the new one, while the field keeps the text set here.
    m_requestEmail = Config::Instance()->getAccountEmail();
    ui->changeEmailEdit->setText(m_requestEmail);

    const QString accent = QLatin1String(kAccent);
    ui->submitBtn->setStyleSheet(QStringLiteral("QPushButton { border: 0; background: %1;border-radius: 4px; "
                                                "font-size: 16px; color: white; }QPushButton:hover { background: %2 }")
                                     .arg(accent, QLatin1String(kAccentHover)));
    // Appended rather than set, so that the rules the form gave each field stay in force beside
    // the focus border.
    for (StdLineedit *field : {ui->changeNewEmailEdit, ui->changePwdEdit})
        field->setStyleSheet(field->styleSheet()
                             + QStringLiteral("QLineEdit:focus { border: 1px solid %1; }").arg(accent));

    connect(ui->submitBtn, &QPushButton::clicked, this, &ChangeEmailWindow::onSubmitBtnClicked);
    // The resend timer started by retry() sends through this signal; a submit calls the slot
    // directly.
    connect(this, &ChangeEmailWindow::sBeginNetworkLogin, this, &ChangeEmailWindow::onBeginNetworkLogin);
    // QDialog emits finished on rejection as well as acceptance, so one clean-up serves the close
    // button, Escape and the end after success.
    connect(this, &QDialog::finished, this, [this] { onEnded(); });

    // The rules appended above take effect once the sheet is set again.
    startOwnedSingleShot(this, QStringLiteral("changeEmailRestyleTimer"), 10, [this] { setStyleSheet(styleSheet()); });

    m_loading = new LoadingWd(this);
    m_loading->hide();

    // The finished signal hands over a reply but not its purpose; having a manager for each kind
    // is what tells the two handlers apart.
    connect(&m_checkManager, &QNetworkAccessManager::finished, this,
            [this](QNetworkReply *reply) { onNetworkFinishedEmailCheck(reply); });
    connect(&m_changeManager, &QNetworkAccessManager::finished, this,
            [this](QNetworkReply *reply) { onNetworkFinishedEmailChange(reply); });
}

ChangeEmailWindow::~ChangeEmailWindow()
{
    // The fields are children of the frame and outlive this body, while their focus and Enter
    // slots read ui. They are therefore detached before ui is deleted.
    StdLineedit::detachFieldsFrom(this);
    // The managers go before the dialog's QObject part: replies they abort
    // on the way must not reach the handlers.
    m_checkManager.disconnect(this);
    m_changeManager.disconnect(this);
    delete ui;
}

// True means only that there is text. The outcome of a sent check comes later, in
// processResponseEmailCheck(), and does not alter the return value.
bool ChangeEmailWindow::checkEmail(bool send)
{
    // The text as typed; no pattern and no comparison with the current
    // address: the server's answer decides.
    const QString text = ui->changeNewEmailEdit->text();
    if (text.isEmpty()) {
        ui->changeNewEmailLabel->setText(QLatin1String(kEnterEmail));
        return false;
    }
    if (send) {
        const QString url = LRCUrlConfig::Instance()->checkEmail();
        const QByteArray body = AccountProtocol::checkEmailBody(text, AccountProtocol::checkEmailActionStore());
        qDebug().noquote() << "[Check email]" << url << " : " << AccountProtocol::forLog(body);
        // Overwrites the pointer without aborting an earlier check. That one runs to its end, and
        // the finished handler drops it because it no longer matches, so the label follows the
        // latest text sent.
        m_checkReply = post(m_checkManager, url, body);
    }
    return true;
}

bool ChangeEmailWindow::checkPwd()
{
    return PasswordRule::check(ui->changePwdEdit->text(), ui->changePwdLabel);
}

// The caller must store the returned reply in the member for its kind, or the finished handler
// takes it for an outdated one and drops it. The handler also frees it.
QNetworkReply *ChangeEmailWindow::post(QNetworkAccessManager &manager, const QString &url, const QByteArray &body)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // When this time-out strikes, Qt aborts the transfer and finished is emitted with an error, so
    // a stalled request takes the same path as any other failed one.
    request.setTransferTimeout(s_waits.transferTimeout);
    return manager.post(request, body);
}

void ChangeEmailWindow::showLoading()
{
    // The overlay is a child of the dialog, not of the frame, so the frame's origin is mapped into
    // dialog coordinates. A 400 x 500 frame at (10, 10) gives an overlay at (10, 10) of that same
    // size.
    m_loading->setGeometry(QRect(baseMainFrame->mapTo(this, QPoint(0, 0)), baseMainFrame->size()));
    m_loading->show();
    m_loading->raise();
}

void ChangeEmailWindow::onSubmitBtnClicked()
{
    ui->changeEmailLabel->clear();
    ui->changeNewEmailLabel->clear();
    ui->changePwdLabel->clear();
    const QString pwd = cleaned(ui->changePwdEdit->text());
    const QString newEmail = cleaned(ui->changeNewEmailEdit->text());

    // The password is looked at only once the new e-mail passed.
    if (!checkEmail(false) || !checkPwd())
        return;
    m_newEmail = newEmail;
    m_pwd = pwd;
    // The token is read once for each submit; resends repeat this value even if the stored token
    // changes in between.
    onBeginNetworkLogin(m_newEmail, m_pwd, Config::Instance()->getAccountToken());
}

void ChangeEmailWindow::onBeginNetworkLogin(QString email, QString pwd, QString token)
{
    // A submit while a resend waits replaces it.
    if (m_resendTimer) {
        // The call may come from this very timer's callback, so the timer is released with
        // deleteLater() and not deleted on the spot.
        m_resendTimer->stop();
        m_resendTimer->deleteLater();
    }
    m_bEnded = false;
    // From here on the member holds the new address: retry() sends it again and a success makes it
    // the remembered account.
    m_requestEmail = email;
    m_pwd = pwd;
    m_token = token;
    const QString url = LRCUrlConfig::Instance()->changeEmail();
    const QByteArray body = AccountProtocol::changeEmailBody(email, pwd, token);
    showLoading();
    qDebug().noquote() << "[Change email]" << url << " : " << AccountProtocol::forLog(body);
    // An earlier change request still in flight is outdated from this point; its reply no longer
    // matches and cannot trigger a resend.
    m_changeReply = post(m_changeManager, url, body);
}

// Writes to text only when it returns true. The status is missing when no HTTP response came at
// all, for instance with no connection. Qt also reports statuses such as 404 or 500 as errors, so
// an answer with one of these counts as a failed transfer even if its body is JSON.
bool ChangeEmailWindow::readFinished(QNetworkReply *reply, QString *text)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        qDebug() << "QNetworkRequest::HttpStatusCodeAttribute" << status;
        return false;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "QNetworkReply::NetworkError" << reply->error();
        return false;
    }
    *text = utf8UpToNul(reply->readAll());
    return true;
}

void ChangeEmailWindow::onNetworkFinishedEmailCheck(QNetworkReply *reply)
{
    // Done before the comparison so that dropped replies are freed too, and deferred because the
    // reply is still in the middle of its finished signal.
    reply->deleteLater();
    if (reply != m_checkReply)
        return;
    m_checkReply = nullptr;
    QString text;
    if (readFinished(reply, &text))
        processResponseEmailCheck(text);
}

void ChangeEmailWindow::onNetworkFinishedEmailChange(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_changeReply)
        return;
    // Cleared before the answer is processed: the sign-in after a success lets events run, and if
    // the dialog ends then, onEnded() must not find this finished reply and abort it.
    m_changeReply = nullptr;
    QString text;
    if (readFinished(reply, &text))
        processResponseEmailChange(text);
    else
        retry();
}

void ChangeEmailWindow::processResponseEmailCheck(const QString &text)
{
    qDebug().noquote() << "processResponseEmailCheck" << AccountProtocol::forLog(text);
    const AccountProtocol::Reply reply = AccountProtocol::readReply(text);
    // An answer that is no JSON object is ignored like a failed check: it
    // says nothing about the change request.
    if (!reply.isObject || reply.isSuccess())
        return;
    // The account model's own text for the error code comes first; the server's wording is used
    // only when there is none.
    QString message = User::emailErrorCodeMsg(reply.error);
    if (message.isEmpty())
        message = reply.msg;
    OutsideText::setLabel(ui->changeNewEmailLabel, message);
}

void ChangeEmailWindow::processResponseEmailChange(const QString &text)
{
    qDebug().noquote() << "processResponseEmailChange" << AccountProtocol::forLog(text);
    const AccountProtocol::Reply reply = AccountProtocol::readReply(text);
    if (!reply.isObject) {
        retry();
        return;
    }
    if (!reply.isSuccess()) {
        // A refusal is a delivered answer, not a failed transfer, so the count starts again and
        // the next submit has all six resends.
        m_retryCount = 0;
        m_loading->hide();
        OutsideText::setLabel(ui->changePwdLabel, reply.msg);
        return;
    }
    // Must precede tryLogin(), which signs in with the remembered account and would otherwise
    // still use the old address.
    Config::Instance()->setRememberUserAccount(m_requestEmail);
    QPointer<ChangeEmailWindow> self(this);
    // Signs in again with the remembered account, waiting for the log-in
    // in a nested loop while the overlay stays shown.
    User::Instance()->tryLogin();
    if (!self)
        return;
    m_loading->hide();
    // Left meanwhile (Escape): no toast over a dialog that is gone.
    if (m_bEnded)
        return;
    // Returns once the toast closed itself.
    AutoCloseMessageBox::show(tr("Your email has been changed."), geometry(), this, 0, 0, false, true);
    if (self)
        close();
}

// The overlay stays up between attempts. With the default waits and a server that never sends a
// byte, seven attempts of 10 s and six pauses of 1 s make about 76 s until the message shows.
void ChangeEmailWindow::retry()
{
    if (m_retryCount < kRetryLimit) {
        ++m_retryCount;
        const QString email = m_requestEmail;
        const QString pwd = m_pwd;
        const QString token = m_token;
        // The timer carries copies of the failed attempt's values. Keeping it in m_resendTimer
        // lets a new submit or the end of the dialog cancel it.
        m_resendTimer = startOwnedSingleShot(this, QStringLiteral("changeEmailResendTimer"), s_waits.resend,
                                             [this, email, pwd, token] { emit sBeginNetworkLogin(email, pwd, token); });
        return;
    }
    m_retryCount = 0;
    m_loading->hide();
    ui->changePwdLabel->setText(QLatin1String(kNetworkError));
}

void ChangeEmailWindow::onEnded()
{
    m_bEnded = true;
    if (m_resendTimer) {
        m_resendTimer->stop();
        m_resendTimer->deleteLater();
    }
    // Forgotten first, so that the abort's finished signal is dropped.
    for (QPointer<QNetworkReply> *pending : {&m_checkReply, &m_changeReply}) {
        // Copied out because the member is cleared next. abort() emits finished at once; the
        // handler then sees a mismatch, schedules the reply's deletion and returns without calling
        // retry().
        QNetworkReply *reply = *pending;
        *pending = nullptr;
        if (reply)
            reply->abort();
    }
    m_retryCount = 0;
    m_loading->hide();
}

void ChangeEmailWindow::onClose()
{
    reject();
}

void ChangeEmailWindow::onToLoginBtnClicked()
{
    m_bToLogin = true;
    reject();
}

void ChangeEmailWindow::onPwdEyeToggle(bool toggled)
{
    ui->changePwdEdit->setEchoMode(toggled ? QLineEdit::Normal : QLineEdit::Password);
}

void ChangeEmailWindow::onChangeNewEmailEditFocusOut()
{
    // Sends a request at each loss of focus, even when the text has not changed since the last
    // one.
    checkEmail(true);
}

void ChangeEmailWindow::onChangePwdEditFocusOut()
{
    checkPwd();
}

void ChangeEmailWindow::onChangeNewEmailEditFocusIn()
{
    ui->changeNewEmailLabel->clear();
}

void ChangeEmailWindow::onChangePwdEditFocusIn()
{
    ui->changePwdLabel->clear();
}

void ChangeEmailWindow::onChangeNewEmailEditEnter()
{
    // Sends no e-mail check of its own, since the submit calls checkEmail(false).
    onSubmitBtnClicked();
}

void ChangeEmailWindow::onChangePwdEditEnter()
{
    onSubmitBtnClicked();
}

void ChangeEmailWindow::changeEvent(QEvent *event)
{
    if (event->type() != QEvent::LanguageChange) {
        QWidget::changeEvent(event);
        return;
    }
    // The form texts again, the message lines with theirs (untranslated),
    // then both checks, so that a typed new e-mail is checked once more.
    setWindowTitle(tr("Change email address"));
    ui->changeTitle->setText(tr("Change email address"));
    ui->signupEmailLabel_2->setText(
        tr("You can only change your email address once a \nmonth. Password is required for verification."));
    ui->signupEmailLabel_3->setText(tr("Current email"));
    ui->signupEmailLabel_4->setText(tr("New email"));
    ui->signupEmailLabel_5->setText(tr("Current password"));
    ui->changeEmailEdit->setPlaceholderText(tr("Email"));
    ui->changeNewEmailEdit->setPlaceholderText(tr("New email"));
    ui->changePwdEdit->setPlaceholderText(tr("Current password"));
    ui->submitBtn->setText(tr("Submit"));
    ui->changeEmailLabel->clear();
    // Stands only until checkEmail(true) below has something else to say: with an empty field it
    // gives way at once to the request for an e-mail, with a typed one to the server's refusal, if
    // there is one.
    ui->changeNewEmailLabel->setText(QLatin1String(kNewEmailFormText));
    ui->changePwdLabel->setText(QLatin1String(PasswordRule::kLength));
    checkPwd();
    checkEmail(true);
}

void ChangeEmailWindow::resizeEvent(QResizeEvent *event)
{
    // The overlay is not resized here; showLoading() measures the frame afresh each time it is
    // called.
    QDialog::resizeEvent(event);
}
