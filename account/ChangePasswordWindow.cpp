/*
 * Takes the password change form from three typed passwords to a sign-in with the new one. A
 * submit checks the fields in turn, shows the overlay and hands the values to
 * onBeginNetworkLogin(), which sends them through the shared Quarrioutil transport. The answer
 * comes back as a broadcast signal, and m_callId, the id of the one call still awaited, picks it
 * out. onPerformRemoteUrl() then leads to retry(), to a refusal under the confirmation field, or
 * to onChanged(). m_email, m_pwd and m_newPwd keep the values of the last send, both for resends
 * and for what is remembered after success.
 */
#include "account/ChangePasswordWindow.h"
#include "ui_ChangePasswordWindow.h"

#include "account/AccountProtocol.h"
#include "account/User.h"
#include "account/PasswordRule.h"
#include "core/Config.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/LoadingWd.h"
#include "widgets/OutsideText.h"
#include "widgets/StdLineedit.h"

#include <QDebug>
#include <QEvent>
#include <QPixmap>
#include <QPointer>

namespace {

// The dialog's accent, fixed here rather than taken from the brand colours.
const char kAccent[] = "rgba(28, 141, 252, 1)";
const char kAccentHover[] = "rgba(28, 141, 252, 0.7)";

// Resends after the first attempt, so at most 1 + 6 = 7 requests go out for one submit.
const int kRetryLimit = 6;

// Field messages are shown as written, in English.
// The new password's line after a language change (two full stops).
const char kNewPasswordFormText[] = "Password must be 6-18 characters..";
const char kMismatch[] = "The password does not match the previous one.";
const char kNetworkError[] = "Network error. Please try again.";

// What is sent of a typed password: outer white space removed, inner runs
// collapsed to one blank, double quotes removed.
QString cleaned(const QString &typed)
{
    // Blanks are collapsed before the quotes go: typed as two blanks, my, two blanks and "key",
    // the text first becomes my "key" and then my key.
    return typed.simplified().remove(QLatin1Char('"'));
}

} // namespace

ChangePasswordWindow::ChangePasswordWindow(QWidget *parent)
    : BaseDialog(parent, true)
    , ui(new Ui::ChangePasswordWindow)
{
    setObjectName(QStringLiteral("ChangePasswordWindow"));
    // Added to the base dialog's frameless dialog: a frameless tool window.
    setWindowFlags(windowFlags() | Qt::Popup);
    // Escape rejects; Return and Enter reach the dialog's own handling.
    m_bHandleDialogKeys = true;
    showCaption(false);
    enableCaptionCanMove(true);
    setCaptionHeight(70);

    // The ui pointers are unset until this call, so everything that touches a field, label or
    // button has to follow it.
    ui->setupUi(baseMainFrame);
    setWindowTitle(tr("Change password"));
    useFrameSize();
    setBorderRadius(16);
    ui->closeBtn->move(20, 20);
    ui->closeBtn->raise();
    ui->changePwdLabel->clear();
    ui->changeNewPwdLabel->clear();
    ui->changeNewPwd2Label->clear();

    const QString accent = QLatin1String(kAccent);
    ui->submitBtn->setStyleSheet(QStringLiteral("QPushButton{border: 0;background:  %1; border-radius: 4px;"
                                                "font-size: 16px; color: #FFFFFF;}                            "
                                                "QPushButton:hover{background: %2;}")
                                     .arg(accent, QLatin1String(kAccentHover)));
    connect(ui->closeBtn, &QPushButton::clicked, this, &ChangePasswordWindow::onClose);

    ui->loginPwdEye->setNormalIcon(QPixmap(QStringLiteral(":/image/pwd_normal@2x.png")));
    ui->loginPwdEye->setIconHover(QPixmap(QStringLiteral(":/image/pwd_normal_active@2x.png")));
    ui->loginPwdEye->setCheckedIcon(QPixmap(QStringLiteral(":/image/pwd_open@2x.png")));
    ui->loginPwdEye->setCheckedIconHover(QPixmap(QStringLiteral(":/image/pwd_open_active@2x.png")));
    connect(ui->loginPwdEye, &QPushButton::toggled, this, &ChangePasswordWindow::onPwdEyeToggle);

    connect(ui->changePwdEdit, &StdLineedit::sStdLineeditFocusOut, this,
            &ChangePasswordWindow::onChangePwdEditFocusOut);
    connect(ui->changeNewPwdEdit, &StdLineedit::sStdLineeditFocusOut, this,
            &ChangePasswordWindow::onChangeNewPwdEditFocusOut);
    connect(ui->changeNewPwd2Edit, &StdLineedit::sStdLineeditFocusOut, this,
            &ChangePasswordWindow::onChangeNewPwd2EditFocusOut);
    connect(ui->changePwdEdit, &StdLineedit::sStdLineeditFocusIn, this, &ChangePasswordWindow::onChangePwdEditFocusIn);
    connect(ui->changeNewPwdEdit, &StdLineedit::sStdLineeditFocusIn, this,
            &ChangePasswordWindow::onChangeNewPwdEditFocusIn);
    connect(ui->changeNewPwd2Edit, &StdLineedit::sStdLineeditFocusIn, this,
            &ChangePasswordWindow::onChangeNewPwd2EditFocusIn);
    connect(ui->changePwdEdit, &StdLineedit::sEnter, this, &ChangePasswordWindow::onChangePwdEditEnter);
    connect(ui->changeNewPwdEdit, &StdLineedit::sEnter, this, &ChangePasswordWindow::onChangeNewPwdEditEnter);
    connect(ui->changeNewPwd2Edit, &StdLineedit::sEnter, this, &ChangePasswordWindow::onChangeNewPwd2EditEnter);
    ui->loginPwdEye->hide();

    // Adds the focus border after the rules each field already has from the form; setting the new
    // rule alone would discard them.
    for (StdLineedit *field : {ui->changePwdEdit, ui->changeNewPwdEdit, ui->changeNewPwd2Edit})
        field->setStyleSheet(field->styleSheet()
                             + QStringLiteral("QLineEdit:focus { border: 1px solid %1; }").arg(accent));

    // A submit calls onBeginNetworkLogin() itself, after its checks; the signal connected next is
    // the way back in for retry().
    connect(ui->submitBtn, &QPushButton::clicked, this, &ChangePasswordWindow::onSubmitBtnClicked);
    connect(this, &ChangePasswordWindow::sBeginNetworkLogin, this, &ChangePasswordWindow::onBeginNetworkLogin);
    // Every answer of the transport reaches every listener; the dialog is
    // the connection's context, so none reaches it once it is gone.
    if (Quarrioutil *transport = Quarrioutil::Instance()) {
        // Connected once for the dialog's lifetime rather than for each request, so
        // onPerformRemoteUrl() also sees answers to calls made elsewhere and has to filter them by
        // id.
        connect(transport, &Quarrioutil::sPerformRemoteUrl, this,
                [this](int callbackId, int httperror, QString response) {
                    onPerformRemoteUrl(callbackId, httperror, response);
                });
    }
    // Rejection and acceptance both emit finished, so however the dialog ends, onEnded() stops it
    // from waiting for an answer.
    connect(this, &QDialog::finished, this, [this] { onEnded(); });

    // The rules appended above take effect once the sheet is set again.
    setStyleSheet(styleSheet());

    for (StdLineedit *field : {ui->changePwdEdit, ui->changeNewPwdEdit, ui->changeNewPwd2Edit})
        field->setAttribute(Qt::WA_MacShowFocusRect, false);

    m_loading = new LoadingWd(this);
    m_loading->hide();
}

ChangePasswordWindow::~ChangePasswordWindow()
{
    // Comes before ui is deleted: the fields live on until the widget tree is destroyed, and the
    // slots they are connected to read ui.
    StdLineedit::detachFieldsFrom(this);
    delete ui;
}

bool ChangePasswordWindow::checkPwd()
{
    return PasswordRule::check(ui->changePwdEdit->text(), ui->changePwdLabel);
}

bool ChangePasswordWindow::checkNewPwd()
{
    return PasswordRule::check(ui->changeNewPwdEdit->text(), ui->changeNewPwdLabel);
}

// Applies the password rule only. Whether the confirmation equals the new password is tested on
// submit, so leaving the field does not report a mismatch.
bool ChangePasswordWindow::checkNewPwd2()
{
    return PasswordRule::check(ui->changeNewPwd2Edit->text(), ui->changeNewPwd2Label);
}

void ChangePasswordWindow::onClose()
{
    reject();
}

void ChangePasswordWindow::onToLoginBtnClicked()
{
    m_bToLogin = true;
    reject();
}

void ChangePasswordWindow::onPwdEyeToggle(bool toggled)
{
    ui->changeNewPwd2Edit->setEchoMode(toggled ? QLineEdit::Normal : QLineEdit::Password);
}

void ChangePasswordWindow::showLoading()
{
    // Measured at each call, as the frame may have changed size since the last one. The origin is
    // mapped because the overlay's parent is the dialog and not the frame.
    m_loading->setGeometry(QRect(baseMainFrame->mapTo(this, QPoint(0, 0)), baseMainFrame->size()));
    m_loading->show();
    m_loading->raise();
}

void ChangePasswordWindow::onSubmitBtnClicked()
{
    ui->changePwdLabel->clear();
    ui->changeNewPwdLabel->clear();
    ui->changeNewPwd2Label->clear();
    const QString pwd = cleaned(ui->changePwdEdit->text());
    const QString newPwd = cleaned(ui->changeNewPwdEdit->text());
    const QString newPwd2 = cleaned(ui->changeNewPwd2Edit->text());

    // One after the other: only the first field refused shows its message.
    if (!checkPwd() || !checkNewPwd() || !checkNewPwd2())
        return;
    // Compares the cleaned texts, the form in which the new password is sent. Typing abc  def with
    // two blanks and abc def with one counts as a match, as both become abc def.
    if (newPwd != newPwd2) {
        ui->changeNewPwd2Label->setText(QLatin1String(kMismatch));
        return;
    }
    // Has to come before the send. Without a transport, onBeginNetworkLogin() runs through all its
    // retries before it returns and hides the overlay at the end; shown afterwards, the overlay
    // would stay over the error message.
    showLoading();
    onBeginNetworkLogin(Config::Instance()->getAccountEmail(), pwd, newPwd);
}

void ChangePasswordWindow::onBeginNetworkLogin(QString email, QString pwd, QString newpwd)
{
    // Kept for retry(), which repeats them, and for onChanged(), which remembers and signs in with
    // the address and new password that were really sent rather than with whatever the fields hold
    // by then.
    m_email = email;
    m_pwd = pwd;
    m_newPwd = newpwd;
    Quarrioutil *transport = Quarrioutil::Instance();
    if (!transport) {
        // No way to send: counted as a failed transfer.
        qWarning() << "[Change password] no transport";
        // No call is awaited in this state. retry() comes straight back here through the signal,
        // so the calls nest: the first and six repeats, after which the network message ends the
        // chain.
        m_callId = 0;
        retry();
        return;
    }
    // No time limit: the answer may take as long as the network lets it.
    // A new call id: an answer under an earlier one no longer counts.
    m_callId = transport->PerformRemoteUrl(LRCUrlConfig::Instance()->resetPassword(),
                                           QString::fromUtf8(AccountProtocol::resetPasswordBody(m_email, m_pwd, m_newPwd)),
                                           true);
}

// Expects the answer only after PerformRemoteUrl() has returned its id; one delivered during that
// call would not match m_callId and would be dropped.
void ChangePasswordWindow::onPerformRemoteUrl(int callbackId, int httperror, QString response)
{
    // Before the first request and after an answer nothing is awaited.
    if (m_callId <= 0 || callbackId != m_callId)
        return;
    // Cleared before anything else so that a second answer with the same id is ignored. It also
    // has to precede retry(), which stores the id of the next call here.
    m_callId = 0;
    // Despite its name, the value is 200 when the request went well; anything else counts as a
    // failed transfer and is sent again.
    if (httperror != 200) {
        retry();
        return;
    }
    qDebug().noquote() << "[Change password]" << AccountProtocol::forLog(response);
    const AccountProtocol::Reply reply = AccountProtocol::readReply(response);
    if (!reply.isObject) {
        retry();
        return;
    }
    if (!reply.isSuccess()) {
        // The server has answered, so the run of failed transfers is over and the next submit gets
        // its full number of resends.
        m_retryCount = 0;
        m_loading->hide();
        OutsideText::setLabel(ui->changeNewPwd2Label, reply.msg);
        return;
    }
    onChanged();
}

void ChangePasswordWindow::onChanged()
{
    m_loading->hide();
    // Remembered whether or not the log-in dialog was asked to remember
    // them: the old password would no longer sign in.
    Config *config = Config::Instance();
    // Account and password are stored as a pair, both from the request just accepted, so that the
    // remembered log-in stays consistent.
    config->setRememberUserAccount(m_email);
    config->setRememberUserPwd(m_newPwd);
    User::Instance()->login(m_email, m_newPwd);
    // Events run while the toast is up, and the dialog may be destroyed in that time; the guard
    // keeps close() from being called on a deleted object.
    QPointer<ChangePasswordWindow> self(this);
    // Returns once the toast closed itself.
    AutoCloseMessageBox::show(tr("Your password has been changed."), geometry(), this, 0, 0, false, true);
    if (self)
        close();
}

// Sends again at once, without a pause: the signal is delivered directly, so the new request is
// already under way when emit returns. The overlay stays up until the limit is reached.
void ChangePasswordWindow::retry()
{
    if (m_retryCount < kRetryLimit) {
        ++m_retryCount;
        emit sBeginNetworkLogin(m_email, m_pwd, m_newPwd);
        return;
    }
    // Reset on giving up too, so that a submit after the network message starts with six fresh
    // resends.
    m_retryCount = 0;
    m_loading->hide();
    ui->changeNewPwd2Label->setText(QLatin1String(kNetworkError));
}

void ChangePasswordWindow::onEnded()
{
    // The request is not cancelled; with the id at zero its answer is simply ignored, and so
    // causes neither a resend nor a toast.
    m_callId = 0;
    m_retryCount = 0;
    m_loading->hide();
}

void ChangePasswordWindow::onChangePwdEditFocusOut()
{
    checkPwd();
}

void ChangePasswordWindow::onChangeNewPwdEditFocusOut()
{
    // Looks at this field alone, so a later edit here does not refresh a message under the
    // confirmation.
    checkNewPwd();
}

void ChangePasswordWindow::onChangeNewPwd2EditFocusOut()
{
    checkNewPwd2();
}

void ChangePasswordWindow::onChangePwdEditFocusIn()
{
    ui->changePwdLabel->clear();
}

void ChangePasswordWindow::onChangeNewPwdEditFocusIn()
{
    ui->changeNewPwdLabel->clear();
}

void ChangePasswordWindow::onChangeNewPwd2EditFocusIn()
{
    ui->changeNewPwd2Label->clear();
}

void ChangePasswordWindow::onChangePwdEditEnter()
{
    // Enter submits from any of the three fields, even with the others still empty; the submit
    // then shows the message of the first field refused.
    onSubmitBtnClicked();
}

void ChangePasswordWindow::onChangeNewPwdEditEnter()
{
    onSubmitBtnClicked();
}

void ChangePasswordWindow::onChangeNewPwd2EditEnter()
{
    onSubmitBtnClicked();
}

void ChangePasswordWindow::changeEvent(QEvent *event)
{
    // Other changes go on to QWidget; a language change is handled completely here and not passed
    // on.
    if (event->type() != QEvent::LanguageChange) {
        QWidget::changeEvent(event);
        return;
    }
    // The message lines go back to their form texts, untranslated; no
    // check runs.
    setWindowTitle(tr("Change password"));
    ui->parseTipsLabel->setText(tr("Change password"));
    ui->signupEmailLabel_3->setText(tr("Current password"));
    ui->signupEmailLabel_4->setText(tr("New password"));
    ui->signupEmailLabel_5->setText(tr("Confirm new password"));
    ui->changePwdEdit->setPlaceholderText(tr("Enter your current password"));
    ui->changeNewPwdEdit->setPlaceholderText(tr("Use 6 or more characters"));
    ui->changeNewPwd2Edit->setPlaceholderText(tr("Use 6 or more characters"));
    ui->submitBtn->setText(tr("Submit"));
    // The typed passwords are left as they are; a message shown before the switch, such as a
    // mismatch or a refusal, is overwritten by these texts.
    ui->changePwdLabel->setText(QLatin1String(PasswordRule::kLength));
    ui->changeNewPwdLabel->setText(QLatin1String(kNewPasswordFormText));
    ui->changeNewPwd2Label->setText(QLatin1String(PasswordRule::kLength));
}

void ChangePasswordWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
}
