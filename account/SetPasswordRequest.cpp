/*
 * Carries one set-password exchange from request to closed dialog. send() posts and records the
 * call id, answer() accepts only the reply with that id, and the outcome leads to succeed(), to
 * the server's refusal text or to retry(). setParts() has to come before these, because they use
 * the dialog's pointers and functions without testing them.
 */
#include "account/SetPasswordRequest.h"

#include "account/AccountProtocol.h"
#include "account/User.h"
#include "account/PasswordRule.h"
#include "core/Config.h"
#include "lyrics/LRCUrlConfig.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/LoadingWd.h"
#include "widgets/OutsideText.h"

#include <QDebug>
#include <QDialog>
#include <QLabel>

namespace {

// Field messages are shown as written, in English.
const char kNetworkError[] = "Network error. Please try again.";

} // namespace

bool SetPasswordRequest::checkTypedPassword(const QString &typed, QLabel *message)
{
    return PasswordRule::check(typed, message);
}

void SetPasswordRequest::setParts(Parts parts)
{
    m_parts = std::move(parts);
}

void SetPasswordRequest::send(const QString &email, const QString &password)
{
    // Kept because retry() hands the pair out again and succeed() stores it and logs in with it.
    m_email = email;
    m_password = password;
    // A new call id: an answer under an earlier one no longer counts.
    m_callId = AccountProtocol::postBounded(LRCUrlConfig::Instance()->setPassword(),
                                            AccountProtocol::setPasswordBody(m_email, m_password));
}

void SetPasswordRequest::answer(int callbackId, int httperror, const QString &response)
{
    // The first test keeps an answer with id 0 from matching the initial m_callId of 0.
    if (m_callId <= 0 || callbackId != m_callId)
        return;
    if (httperror != 200) {
        // A failed transfer, the bound's included.
        retry();
        return;
    }
    qDebug().noquote() << m_parts.logTag << AccountProtocol::forLog(response);
    const AccountProtocol::Reply reply = AccountProtocol::readReply(response);
    if (!reply.isObject) {
        retry();
        return;
    }
    if (!reply.isSuccess()) {
        // A refusal ends the run of failures, so the next submit has all its resends again.
        m_retryCount = 0;
        m_parts.loading->hide();
        OutsideText::setLabel(m_parts.message, reply.msg);
        return;
    }
    succeed();
}

void SetPasswordRequest::retry()
{
    // Failures one to six find counts 0 to 5 and resend; the seventh in a row finds 6 and shows
    // the message.
    if (m_retryCount < kRetryLimit) {
        // Raised before the call, so a failure reported from inside resend is already counted.
        ++m_retryCount;
        m_parts.resend(m_email, m_password);
        return;
    }
    m_retryCount = 0;
    m_parts.loading->hide();
    m_parts.message->setText(QLatin1String(kNetworkError));
}

void SetPasswordRequest::succeed()
{
    m_parts.loading->hide();
    Config *config = Config::Instance();
    config->setRegisterPwdNotice(QString());
    config->setRememberUserAccount(m_email);
    config->setRememberUserPwd(m_password);
    config->setRememberUserLogin(true);
    User::Instance()->login(m_email, m_password);
    // Returns once the toast closed itself.
    QDialog *dialog = m_parts.dialog;
    AutoCloseMessageBox::show(m_parts.successText(), dialog->geometry(), dialog, 0, kToastMs, false, true);
    dialog->close();
}
