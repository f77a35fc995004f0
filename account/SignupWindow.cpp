#include "account/SignupWindow.h"
#include "ui_SignupWindow.h"

#include "account/AccountProtocol.h"
#include "account/User.h"
#include "account/PasswordRule.h"
#include "core/Config.h"
#include "core/GAnalytics.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/LoadingWd.h"
#include "widgets/OutsideText.h"
#include "widgets/OwnedSingleShot.h"
#include "widgets/StdLineedit.h"

#include <QDebug>
#include <QEvent>
#include <QPixmap>
#include <QRegExp>

namespace {

// The dialog's accent, fixed here rather than taken from the brand colours.
const char kAccent[] = "rgba(28, 141, 252, 1)";
const char kAccentHover[] = "rgba(28, 141, 252, 0.7)";

const int kRetryLimit = 6;
const int kToastMs = 800;

// Field messages are shown as written, in English.
const char kEnterEmail[] = "Please enter your email.";
const char kInvalidEmail[] = "Please enter a valid email address.";
const char kEnterName[] = "Please enter your name.";
const char kNetworkError[] = "Network error. Please try again.";


// What is sent of a typed text: outer white space removed, inner runs
// collapsed to one blank, double quotes removed.
QString cleaned(const QString &typed)
{
    return typed.simplified().remove(QLatin1Char('"'));
}

} // namespace

SignupWindow::SignupWindow(QWidget *parent)
    : BaseDialog(parent, true)
    , ui(new Ui::SignupWindow)
{
    setObjectName(QStringLiteral("SignupWindow"));
    // Added to the base dialog's frameless dialog: a frameless tool window.
    setWindowFlags(windowFlags() | Qt::Popup);
    showCaption(false);
    enableCaptionCanMove(true);
    setCaptionHeight(70);

    ui->setupUi(baseMainFrame);
    setWindowTitle(tr("Sign Up"));
    useFrameSize();
    setBorderRadius(16);
    ui->closeBtn->move(20, 20);
    ui->closeBtn->raise();
    ui->signupEmailLabel->clear();
    ui->signupPwdLabel->clear();
    ui->signupNameLabel->clear();

    for (StdLineedit *field : {ui->signupEmailEdit, ui->signupPwdEdit, ui->signupNameEdit})
        field->setAttribute(Qt::WA_MacShowFocusRect, false);

    ui->loginPwdEye->setNormalIcon(QPixmap(QStringLiteral(":/image/pwd_normal@2x.png")));
    ui->loginPwdEye->setIconHover(QPixmap(QStringLiteral(":/image/pwd_normal_active@2x.png")));
    ui->loginPwdEye->setCheckedIcon(QPixmap(QStringLiteral(":/image/pwd_open@2x.png")));
    ui->loginPwdEye->setCheckedIconHover(QPixmap(QStringLiteral(":/image/pwd_open_active@2x.png")));

    const QString accent = QLatin1String(kAccent);
    ui->widget_5->setStyleSheet(
        ui->widget_5->styleSheet()
        + QStringLiteral("QPushButton#signupBtn{ border: 0; background:%1;color:white;border-radius:4px; "
                         "font-size: 16px;}QPushButton#signupBtn:hover{ background: %2; }")
              .arg(accent, QLatin1String(kAccentHover)));
    ui->signupToLoginBtn->setStyleSheet(ui->signupToLoginBtn->styleSheet()
                                        + QStringLiteral("QPushButton:hover { color: %1; }").arg(accent));
    for (StdLineedit *field : {ui->signupEmailEdit, ui->signupPwdEdit, ui->signupNameEdit})
        field->setStyleSheet(field->styleSheet()
                             + QStringLiteral("QLineEdit:focus { border: 1px solid %1; }").arg(accent));

    connect(ui->closeBtn, &QPushButton::clicked, this, &SignupWindow::onClose);
    connect(ui->loginPwdEye, &QPushButton::toggled, this, &SignupWindow::onPwdEyeToggle);
    connect(ui->signupToLoginBtn, &QPushButton::clicked, this, &SignupWindow::onToLoginBtnClicked);
    connect(ui->signupEmailEdit, &StdLineedit::sStdLineeditFocusOut, this, &SignupWindow::onSignupEmailEditFocusOut);
    connect(ui->signupPwdEdit, &StdLineedit::sStdLineeditFocusOut, this, &SignupWindow::onSignupPwdEditFocusOut);
    connect(ui->signupNameEdit, &StdLineedit::sStdLineeditFocusOut, this, &SignupWindow::onSignupNameEditFocusOut);
    connect(ui->signupEmailEdit, &StdLineedit::sStdLineeditFocusIn, this, &SignupWindow::onSignupEmailEditFocusIn);
    connect(ui->signupPwdEdit, &StdLineedit::sStdLineeditFocusIn, this, &SignupWindow::onSignupPwdEditFocusIn);
    connect(ui->signupNameEdit, &StdLineedit::sStdLineeditFocusIn, this, &SignupWindow::onSignupNameEditFocusIn);
    connect(ui->signupEmailEdit, &StdLineedit::sEnter, this, &SignupWindow::onSignupEmailEditEnter);
    connect(ui->signupPwdEdit, &StdLineedit::sEnter, this, &SignupWindow::onSignupPwdEditEnter);
    connect(ui->signupNameEdit, &StdLineedit::sEnter, this, &SignupWindow::onSignupNameEditEnter);
    connect(ui->signupBtn, &QPushButton::clicked, this, &SignupWindow::onSignupBtnClicked);
    // Every answer of the transport reaches every listener; the dialog is
    // the connection's context, so none reaches it once it is gone.
    if (Quarrioutil *transport = Quarrioutil::Instance()) {
        connect(transport, &Quarrioutil::sPerformRemoteUrl, this,
                [this](int callbackId, int httperror, QString response) {
                    onPerformRemoteUrl(callbackId, httperror, response);
                });
    }
    connect(this, &SignupWindow::sBeginNetworkLogin, this, &SignupWindow::onBeginNetworkLogin);

    // The rules appended above take effect once the sheet is set again.
    startOwnedSingleShot(this, QStringLiteral("signupRestyleTimer"), 10, [this] { setStyleSheet(styleSheet()); });

    m_loading = new LoadingWd(this);
    m_loading->hide();
}

SignupWindow::~SignupWindow()
{
    StdLineedit::detachFieldsFrom(this);
    delete ui;
}

QString SignupWindow::email() const
{
    return ui->signupEmailEdit->text();
}

bool SignupWindow::isValidEmail(const QString &text)
{
    // The account server's own pattern, its unescaped "." (any character)
    // between the domain's labels included.
    static const QRegExp pattern(QStringLiteral("^[A-Za-z0-9\u4e00-\u9fa5]+@[a-zA-Z0-9_-]+(.[a-zA-Z0-9_-]+)+$"),
                                 Qt::CaseSensitive, QRegExp::RegExp);
    return pattern.exactMatch(text);
}

bool SignupWindow::checkEmail(bool send)
{
    const QString text = ui->signupEmailEdit->text();
    if (text.isEmpty()) {
        ui->signupEmailLabel->setText(QLatin1String(kEnterEmail));
        return false;
    }
    if (!isValidEmail(text)) {
        ui->signupEmailLabel->setText(QLatin1String(kInvalidEmail));
        return false;
    }
    // Once registered, the address is taken: a check (a field losing focus
    // to the toast or at closing) would only contradict the success.
    if (send && !m_bRegistered) {
        m_checkEmailCallId = AccountProtocol::postBounded(
            LRCUrlConfig::Instance()->checkEmail(),
            AccountProtocol::checkEmailBody(text, AccountProtocol::checkEmailActionStore()));
    }
    return true;
}

bool SignupWindow::checkPwd()
{
    return PasswordRule::check(ui->signupPwdEdit->text(), ui->signupPwdLabel);
}

bool SignupWindow::checkName()
{
    if (ui->signupNameEdit->text().isEmpty()) {
        ui->signupNameLabel->setText(QLatin1String(kEnterName));
        return false;
    }
    return true;
}

void SignupWindow::onClose()
{
    reject();
}

void SignupWindow::onToLoginBtnClicked()
{
    m_bToLogin = true;
    reject();
}

void SignupWindow::onPwdEyeToggle(bool toggled)
{
    ui->signupPwdEdit->setEchoMode(toggled ? QLineEdit::Normal : QLineEdit::Password);
}

void SignupWindow::onSignupBtnClicked()
{
    ui->signupEmailLabel->clear();
    ui->signupPwdLabel->clear();
    ui->signupNameLabel->clear();
    const QString email = cleaned(ui->signupEmailEdit->text());
    const QString pwd = cleaned(ui->signupPwdEdit->text());
    const QString name = cleaned(ui->signupNameEdit->text());

    // All three, so that every field shows its message.
    const bool emailOk = checkEmail(true);
    const bool pwdOk = checkPwd();
    const bool nameOk = checkName();
    if (!emailOk || !pwdOk || !nameOk)
        return;

    m_loading->setGeometry(QRect(baseMainFrame->mapTo(this, QPoint(0, 0)), baseMainFrame->size()));
    m_loading->show();
    m_loading->raise();
    onBeginNetworkLogin(email, name, pwd);
}

void SignupWindow::onBeginNetworkLogin(QString email, QString name, QString pwd)
{
    m_email = email;
    m_name = name;
    m_pwd = pwd;
    // The registration's answer speaks for the address from now on: the
    // server may take the registration first and answer the check sent with
    // the submit by refusing the address that was just registered.
    m_checkEmailCallId = 0;
    // A new call id: an answer under an earlier one no longer counts.
    m_registerCallId = AccountProtocol::postBounded(LRCUrlConfig::Instance()->registerUser(),
                                                    AccountProtocol::registerBody(m_email, m_name, m_pwd));
}

void SignupWindow::onPerformRemoteUrl(int callbackId, int httperror, QString response)
{
    if (callbackId == m_registerCallId) {
        onRegisterAnswer(httperror, response);
        return;
    }
    if (callbackId == m_checkEmailCallId && httperror == 200)
        onCheckEmailAnswer(response);
}

void SignupWindow::onRegisterAnswer(int httperror, const QString &response)
{
    if (httperror == 200) {
        qDebug().noquote() << "[Register]" << AccountProtocol::forLog(response);
        const AccountProtocol::Reply reply = AccountProtocol::readReply(response);
        if (reply.isObject) {
            GAnalytics::instance()->sendEvent(QStringLiteral("User"), QStringLiteral("user_sign_up"),
                                              QStringLiteral("status"), reply.error);
            if (reply.isSuccess()) {
                onRegistered(reply.token());
            } else {
                m_retryCount = 0;
                m_loading->hide();
                OutsideText::setLabel(ui->signupNameLabel, reply.msg);
            }
            return;
        }
    }
    // A failed transfer (the bound's included) or an answer that is no JSON
    // object: the same request again at once, under a new call id.
    if (m_retryCount < kRetryLimit) {
        ++m_retryCount;
        emit sBeginNetworkLogin(m_email, m_name, m_pwd);
        return;
    }
    m_retryCount = 0;
    m_loading->hide();
    ui->signupNameLabel->setText(QLatin1String(kNetworkError));
}

void SignupWindow::onRegistered(const QString &token)
{
    m_bRegistered = true;
    // A success without a token signs nobody in: the stored token stays and
    // no user-info request goes out.
    if (!token.isEmpty())
        User::Instance()->setUserToken(token);
    Config *config = Config::Instance();
    config->setRememberUserAccount(m_email);
    if (config->getRememberUserLogin())
        config->setRememberUserPwd(m_pwd);
    m_loading->hide();
    m_registeredEmail = m_email;
    if (token.isEmpty()) {
        // The account exists: the user sees the log-in failure and goes on
        // to the log-in dialog with the new address.
        AutoCloseFailedBox::show(tr("Failed to login."), geometry(), this, true);
        m_bToLogin = true;
        reject();
        return;
    }
    // Returns once the toast closed itself.
    AutoCloseMessageBox::show(tr("Sign up successfully."), geometry(), this, 0, kToastMs, false, true);
    reject();
}

void SignupWindow::onCheckEmailAnswer(const QString &response)
{
    qDebug().noquote() << "[Check Email]" << AccountProtocol::forLog(response);
    const AccountProtocol::Reply reply = AccountProtocol::readReply(response);
    if (!reply.isObject || reply.isSuccess())
        return;
    QString message = User::emailErrorCodeMsg(reply.error);
    if (message.isEmpty())
        message = reply.msg;
    OutsideText::setLabel(ui->signupEmailLabel, message);
}

void SignupWindow::onSignupEmailEditFocusOut()
{
    checkEmail(true);
}

void SignupWindow::onSignupNameEditFocusOut()
{
    checkName();
}

void SignupWindow::onSignupPwdEditFocusOut()
{
    checkPwd();
}

void SignupWindow::onSignupEmailEditFocusIn()
{
    ui->signupEmailLabel->clear();
}

void SignupWindow::onSignupNameEditFocusIn()
{
    ui->signupNameLabel->clear();
}

void SignupWindow::onSignupPwdEditFocusIn()
{
    ui->signupPwdLabel->clear();
}

void SignupWindow::onSignupEmailEditEnter()
{
    onSignupBtnClicked();
}

void SignupWindow::onSignupNameEditEnter()
{
    onSignupBtnClicked();
}

void SignupWindow::onSignupPwdEditEnter()
{
    onSignupBtnClicked();
}

void SignupWindow::changeEvent(QEvent *event)
{
    if (event->type() != QEvent::LanguageChange) {
        QWidget::changeEvent(event);
        return;
    }
    // The message lines keep their text.
    setWindowTitle(tr("Sign Up"));
    ui->parseTipsLabel->setText(tr("Sign Up"));
    ui->signupEmailEdit->setPlaceholderText(tr("Email"));
    ui->signupPwdEdit->setPlaceholderText(tr("Password"));
    ui->signupNameEdit->setPlaceholderText(tr("User Name"));
    ui->signupBtn->setText(tr("Sign up for Free"));
    ui->loginEmailLabel_3->setText(tr("By signing up, you agree to our Term of Use."));
    ui->signupToLoginBtn->setText(tr("Already have an account? Log in >"));
}
