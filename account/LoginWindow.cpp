/*
 * Posts an e-mail and a password as JSON and hands the token from the answer to the account model,
 * whose sTokenLoginSuccess then closes the dialog or reports the failure. The log-in uses the
 * dialog's own network manager, while the e-mail check on focus loss goes through the shared
 * Quarrioutil and is matched by call id. The loading overlay doubles as the busy flag: it goes up
 * on submit and stays through the resends until a refusal, the final network error or the account
 * model's outcome. Config holds the remembered account and password, and each change of the e-mail
 * text fills or clears the password field from it.
 */
#include "account/LoginWindow.h"
#include "ui_LoginWindow.h"

#include "account/AccountProtocol.h"
#include "account/LoginItemDelegate.h"
#include "account/User.h"
#include "account/PasswordRule.h"
#include "core/CappedNetworkAccessManager.h"
#include "core/Config.h"
#include "core/GAnalytics.h"
#include "core/InitSkin.h"
#include "core/NulTerminatedText.h"
#include "data/Database.h"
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
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>

namespace {

// One set for all dialogs, read when a request, a pause or a toast starts; a change does not touch
// what is already running.
LoginWindow::Waits s_waits;

// Resends of a log-in request after the first attempt.
const int kResendLimit = 6;

// The field messages are shown as written, never translated.
const char kEnterEmail[] = "Please enter your email.";
const char kNetworkError[] = "Network error. Please try again.";

const char kAccent[] = "rgba(28, 141, 252, 1)";
const char kAccentHover[] = "rgba(28, 141, 252, 0.7)";
// This text and the next must match the combo box's style sheet character for character:
// hideArrowIfNoAccount() finds them by plain replacement.
const char kArrowClosed[] = "url(:/image/std_dropdown.png)";
const char kArrowOpen[] = "url(:/image/std_dropup.png)";

// The e-mail as it goes into the log-in request.
QString cleanedEmail(const QString &typed)
{
    // White space at the ends goes, inner runs become one blank and quotes are dropped, so "a  b"
    // typed with its quotes is sent as a b.
    return typed.simplified().remove(QLatin1Char('"'));
}

} // namespace

const char LoginWindow::kResendTimerName[] = "loginResendTimer";

void LoginWindow::setWaits(const Waits &waits)
{
    s_waits = waits;
}

LoginWindow::Waits LoginWindow::waits()
{
    return s_waits;
}

LoginWindow::LoginWindow(QWidget *parent)
    : BaseDialog(parent, true)
    , ui(new Ui::LoginWindow)
    , m_networkManager(new CappedNetworkAccessManager)
{
    showCaption(false);
    enableCaptionCanMove(true);
    setCaptionHeight(70);

    ui->setupUi(baseMainFrame);
    // The combo box's editor reports focus and Return as the password
    // field does.
    m_emailEdit = new StdLineedit(ui->loginEmailComboBox);
    // The combo box takes ownership of the field. It also gives a new editor a default completer,
    // so the completer can only be removed after this call.
    ui->loginEmailComboBox->setLineEdit(m_emailEdit);
    // What is typed stays as typed: no completion from the list.
    ui->loginEmailComboBox->setCompleter(nullptr);
    useFrameSize();
    setCaptionText(tr("Login"));
    setWindowTitle(tr("Login"));
    setBorderRadius(16);

    // The dialog lives on its opener's stack.
    setAttribute(Qt::WA_DeleteOnClose, false);
    ui->closeBtn->move(20, 20);
    ui->closeBtn->raise();

    ui->loginEmailComboBox->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui->loginPwdEdit->setAttribute(Qt::WA_MacShowFocusRect, false);

    m_emailEdit->setPlaceholderText(tr("Email"));
    ui->loginEmailLabel->clear();
    ui->loginPwdLabel->clear();
    ui->loginPwdLabel->hide();

    connect(ui->closeBtn, &QPushButton::clicked, this, &LoginWindow::onClose);
    // Restored before toggled is connected further down, so that showing the stored state does not
    // write it back to Config.
    if (Config::Instance()->getRememberUserLogin())
        ui->rememberCheck->setChecked(true);

    ui->loginPwdEye->setNormalIcon(QPixmap(QStringLiteral(":/image/pwd_normal@2x.png")));
    ui->loginPwdEye->setIconHover(QPixmap(QStringLiteral(":/image/pwd_normal_active@2x.png")));
    ui->loginPwdEye->setCheckedIcon(QPixmap(QStringLiteral(":/image/pwd_open@2x.png")));
    ui->loginPwdEye->setCheckedIconHover(QPixmap(QStringLiteral(":/image/pwd_open_active@2x.png")));

    const QString accent = QLatin1String(kAccent);
    ui->rememberCheck->setStyleSheet(
        QStringLiteral("QPushButton{border-image:url(:/image/batch_chackable.png)}"
                       "QPushButton:checked{border-image:url(:/image/batch_checked_%1.png)}")
            .arg(brandKey()));
    // Where the form's own rules are to stay, the accent rules are appended; rememberCheck and
    // loginSignupBtn get a whole new sheet instead.
    ui->widget_5->setStyleSheet(ui->widget_5->styleSheet()
                                + QStringLiteral("QPushButton#loginBtn { border: 0; background: %1; border-radius: "
                                                 "4px; font-size: 16px; color: white; }"
                                                 "QPushButton#loginBtn:hover { background: %2 }")
                                      .arg(accent, QLatin1String(kAccentHover)));
    ui->widget_9->setStyleSheet(
        ui->widget_9->styleSheet()
        + QStringLiteral("StdLabel#loginForgetBtn {\tborder: 0; font-size: 14px;  color: #9C9C9C; }"
                         "StdLabel#loginForgetBtn:hover { color: %1;}")
              .arg(accent));
    ui->loginSignupBtn->setStyleSheet(
        QStringLiteral("QPushButton { border: 0; font-size: 14px; color: #4F4F4F; }QPushButton:hover { color: %1; }")
            .arg(accent));
    ui->loginPwdEdit->setStyleSheet(ui->loginPwdEdit->styleSheet()
                                    + QStringLiteral("QLineEdit:focus { border: 1px solid %1; }").arg(accent));
    ui->loginEmailComboBox->setStyleSheet(ui->loginEmailComboBox->styleSheet()
                                          + QStringLiteral("QComboBox:focus { border: 1px solid %1; }").arg(accent));

    connect(ui->loginPwdEye, &QPushButton::toggled, this, &LoginWindow::onPwdEyeToggle);
    connect(ui->rememberBtn, &StdLabel::sClicked, this, &LoginWindow::onRememberBtnClicked);
    connect(ui->loginForgetBtn, &StdLabel::sClicked, this, &LoginWindow::onLoginForgetBtnClicked);
    connect(ui->loginSignupBtn, &QPushButton::clicked, this, &LoginWindow::onLoginSignupBtnClicked);
    connect(ui->rememberCheck, &QPushButton::toggled, this, &LoginWindow::onRememberCheckToggled);
    connect(ui->loginBtn, &QPushButton::clicked, this, &LoginWindow::onLoginBtnClicked);
    connect(m_emailEdit, &StdLineedit::sStdLineeditFocusOut, this, &LoginWindow::onLoginEmailEditFocusOut);
    connect(m_emailEdit, &QLineEdit::textChanged, this, &LoginWindow::onLoginEmailText);
    connect(m_emailEdit, &StdLineedit::sStdLineeditFocusIn, this, &LoginWindow::onLoginEmailEditFocusIn);
    // Return in the e-mail field submits as well, through the password field's slot.
    connect(m_emailEdit, &StdLineedit::sEnter, this, &LoginWindow::onLoginPwdEditEnter);
    connect(ui->loginPwdEdit, &StdLineedit::sStdLineeditFocusOut, this, &LoginWindow::onLoginPwdEditFocusOut);
    connect(ui->loginPwdEdit, &StdLineedit::sStdLineeditFocusIn, this, &LoginWindow::onLoginPwdEditFocusIn);
    connect(ui->loginPwdEdit, &StdLineedit::sEnter, this, &LoginWindow::onLoginPwdEditEnter);
    connect(m_networkManager.get(), &QNetworkAccessManager::finished, this, &LoginWindow::onNetworkFinished);
    connectRemoteAnswers();
    connect(this, &LoginWindow::sBeginNetworkLogin, this, &LoginWindow::onBeginNetworkLogin);
    connect(User::Instance(), &User::sTokenLoginSuccess, this, &LoginWindow::onTokenLoginSuccess);

    m_loading = new LoadingWd(this);
    m_loading->hide();

    ui->loginEmailComboBox->addItems(Database::Instance()->allLoginEmailList());
    ui->loginEmailComboBox->setView(new QListView(ui->loginEmailComboBox));
    // Copied before hideArrowIfNoAccount() can edit the sheet, with the focus rule above already
    // in it; putting this copy back restores the arrows.
    m_emailComboStyle = ui->loginEmailComboBox->styleSheet();
    m_delegate = new LoginItemDelegate(this);
    // The delegate is installed on the view in place at the moment, hence after setView().
    ui->loginEmailComboBox->setItemDelegate(m_delegate);
    connect(m_delegate, &LoginItemDelegate::deleteItem, this, &LoginWindow::removeLoginItem);

    hideArrowIfNoAccount();

    Config *config = Config::Instance();
    // Comes after addItems(), which makes the first address of a filled list current and so puts
    // it into the editor.
    m_emailEdit->setText(config->getRememberUserAccount());
    // Needed beside the text handler: setText() with an unchanged text emits no textChanged, so
    // the line above need not have filled in the password. It follows the e-mail because that
    // handler writes this field too.
    ui->loginPwdEdit->setText(config->getRememberUserPwd());
}

LoginWindow::~LoginWindow()
{
    StdLineedit::detachFieldsFrom(this);
    // A transfer still running ends here, without reaching the dialog.
    m_networkManager->disconnect(this);
    m_networkManager.reset();
    delete ui;
}

void LoginWindow::connectRemoteAnswers()
{
    Quarrioutil *wrapper = Quarrioutil::Instance();
    // With no wrapper yet the dialog stays unconnected, and sendEmailCheck() tries again. The
    // second test keeps one wrapper from being connected twice, which would run the handler twice
    // per answer.
    if (!wrapper || wrapper == m_remoteAnswers)
        return;
    m_remoteAnswers = wrapper;
    // Bound to the dialog: answers that come after it are dropped.
    connect(wrapper, &Quarrioutil::sPerformRemoteUrl, this,
            [this](int callbackId, int httperror, const QString &response) {
                onPerformRemoteUrl(callbackId, httperror, response);
            });
}

void LoginWindow::setEmail(const QString &email)
{
    m_emailEdit->setText(email);
}

QString LoginWindow::email() const
{
    return m_emailEdit->text();
}

// --- the remembered-e-mail list ------------------------------------------------

void LoginWindow::hideArrowIfNoAccount()
{
    // Asks the database and not the combo box, so an address has to be deleted there before this
    // is called.
    if (Database::Instance()->allLoginEmailList().isEmpty()) {
        QString style = ui->loginEmailComboBox->styleSheet();
        style.replace(QLatin1String(kArrowClosed), QLatin1String("none"));
        style.replace(QLatin1String(kArrowOpen), QLatin1String("none"));
        ui->loginEmailComboBox->setStyleSheet(style);
    } else {
        ui->loginEmailComboBox->setStyleSheet(m_emailComboStyle);
    }
}

void LoginWindow::removeLoginItem(QModelIndex index)
{
    QComboBox *combo = ui->loginEmailComboBox;
    const int row = index.row();
    // Stops an invalid index, whose row is -1, and one that lies past the end of the list.
    if (row < 0 || row >= combo->count())
        return;
    const QString text = combo->itemText(row);
    Database::Instance()->deleteLoginEmail(text);
    Config *config = Config::Instance();
    // Forgetting the remembered address forgets its password with it; otherwise the next dialog
    // would fill in both again.
    if (text == config->getRememberUserAccount()) {
        config->setRememberUserAccount(QString());
        config->setRememberUserPwd(QString());
    }
    // The field keeps what it shows: removing the row that matches it would
    // otherwise put the next address there.
    const QString shown = m_emailEdit->text();
    {
        // Without the blocker these steps would run onLoginEmailText(), which closes the pop-up
        // and rewrites the password field in the middle of the removal.
        const QSignalBlocker blocker(m_emailEdit);
        combo->removeItem(row);
        // Dropping the current row can empty the editor, so the text is put back after it.
        combo->setCurrentIndex(-1);
        m_emailEdit->setText(shown);
    }
    // The address shown was forgotten: its password goes too, as with any
    // other change of the address, so that no log-in stores it again.
    if (text == shown)
        ui->loginPwdEdit->clear();
    // The press that deleted the row picks no other row on its release.
    if (QItemSelectionModel *selection = combo->view()->selectionModel())
        selection->clearCurrentIndex();
    hideArrowIfNoAccount();
    // An empty list does not stay open.
    if (combo->count() == 0)
        combo->hidePopup();
}

void LoginWindow::onLoginEmailText(QString text)
{
    ui->loginEmailComboBox->hidePopup();
    Config *config = Config::Instance();
    // The password follows the address, so that it is not carried over to a different one. With ab
    // as the remembered account, typing a clears the field and the b after it fills in the stored
    // password.
    if (text == config->getRememberUserAccount())
        ui->loginPwdEdit->setText(config->getRememberUserPwd());
    else
        ui->loginPwdEdit->clear();
}

// --- checks ----------------------------------------------------------------------

bool LoginWindow::checkEmail(bool send)
{
    // A field holding nothing but blanks counts as empty.
    const QString email = m_emailEdit->text().simplified();
    if (email.isEmpty()) {
        ui->loginEmailLabel->setText(QLatin1String(kEnterEmail));
        return false;
    }
    // Cleared before the request goes out, so that a message brought by its answer is not wiped.
    ui->loginEmailLabel->clear();
    if (send)
        sendEmailCheck(email);
    return true;
}

bool LoginWindow::checkPwd()
{
    ui->loginPwdLabel->clear();
    ui->loginPwdLabel->hide();
    // The rule answers with the message to show; an empty one means that the password is
    // acceptable.
    const QString message = PasswordRule::message(ui->loginPwdEdit->text());
    if (message.isEmpty())
        return true;
    showPwdMessage(message);
    return false;
}

void LoginWindow::showPwdMessage(const QString &text)
{
    // The server's refusals come here too.
    OutsideText::setLabel(ui->loginPwdLabel, text);
    // The label is hidden between messages, so setting its text alone would show nothing.
    ui->loginPwdLabel->show();
}

void LoginWindow::onLoginEmailEditFocusOut()
{
    checkEmail(true);
}

void LoginWindow::onLoginEmailEditFocusIn()
{
    ui->loginEmailLabel->clear();
}

void LoginWindow::onLoginPwdEditFocusOut()
{
    checkPwd();
}

void LoginWindow::onLoginPwdEditFocusIn()
{
    // Returning to the field takes the old message away; leaving it runs the check again.
    ui->loginPwdLabel->clear();
    ui->loginPwdLabel->hide();
}

void LoginWindow::onLoginPwdEditEnter()
{
    onLoginBtnClicked();
}

// --- the e-mail check ----------------------------------------------------------------

void LoginWindow::sendEmailCheck(const QString &email)
{
    connectRemoteAnswers();
    // Only the check is lost in this case: checkEmail() still returns true, and the log-in has its
    // own manager.
    if (!m_remoteAnswers) {
        qWarning() << "[Check Email] no request wrapper";
        return;
    }
    // Quotes stay: the body is JSON, which carries them.
    const QByteArray body = AccountProtocol::checkEmailBody(email, AccountProtocol::checkEmailActionReset());
    // A newer check overwrites the id, so the answer to an older one no longer matches. 0 means
    // that no check is in flight.
    m_checkEmailCallId =
        m_remoteAnswers->PerformRemoteUrl(LRCUrlConfig::Instance()->checkEmail(), QString::fromUtf8(body), true);
}

void LoginWindow::onPerformRemoteUrl(int callbackId, int httperror, QString response)
{
    qDebug() << "[CallbackId]" << callbackId << " [httpRetcode]" << httperror;
    // The wrapper's signal is shared, so answers under other call ids arrive here as well.
    if (m_checkEmailCallId == 0 || callbackId != m_checkEmailCallId)
        return;
    // Used up before the answer is judged: the check is over whatever it says, and a second answer
    // under this id is ignored.
    m_checkEmailCallId = 0;
    // A failed check shows nothing and does not hold up the log-in.
    if (httperror != 200)
        return;
    qDebug() << "[Check Email]" << AccountProtocol::forLog(response);
    const AccountProtocol::Reply reply = AccountProtocol::readReply(response);
    // Success and an unreadable answer both leave the message line as it is.
    if (!reply.isObject || reply.isSuccess())
        return;
    QString message = User::emailErrorCodeMsg(reply.error);
    if (message.isEmpty())
        message = reply.msg;
    OutsideText::setLabel(ui->loginEmailLabel, message);
}

// --- submit and the log-in request --------------------------------------------------------

void LoginWindow::onLoginBtnClicked()
{
    // One request (with its resends) at a time.
    if (m_loading->isVisible())
        return;
    if (!checkEmail(false))
        return;
    // Reached only with an acceptable e-mail: when both fields are wrong, the submit reports the
    // e-mail alone.
    if (!checkPwd())
        return;
    const QString email = cleanedEmail(m_emailEdit->text());
    const QString pwd = ui->loginPwdEdit->text().simplified();
    m_loading->setGeometry(baseMainFrame->geometry());
    m_loading->raise();
    // From here until the overlay is hidden, the test at the top turns further submits away.
    m_loading->show();
    onBeginNetworkLogin(email, pwd);
}

void LoginWindow::onBeginNetworkLogin(QString email, QString pwd)
{
    // Kept for more than the resends: on success processResponse() stores these values, not what
    // the fields hold by then.
    m_email = email;
    m_pwd = pwd;
    const QByteArray body = AccountProtocol::loginBody(email, pwd);
    qDebug() << "[URL] login_url: [ARG]" << AccountProtocol::forLog(body);

    QNetworkRequest request{QUrl(LRCUrlConfig::Instance()->login())};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // When this runs out the reply is aborted and finishes as a failure, which leads to retry().
    request.setTransferTimeout(s_waits.transferTimeout);
    // The reply is not remembered: onNetworkFinished() takes whatever finishes as the current
    // answer, which relies on the overlay letting one request out at a time.
    m_networkManager->post(request, body);
}

void LoginWindow::onNetworkFinished(QNetworkReply *reply)
{
    // Placed ahead of the early returns, so that failed replies are freed as well.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer came at all, so there is no body to judge.
    if (!status.isValid()) {
        qDebug() << "QNetworkRequest::HttpStatusCodeAttribute" << status;
        retry();
        return;
    }
    // Statuses of 400 and above land here too, so such an answer is resent without its body being
    // read.
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "QNetworkReply::NetworkError" << reply->error();
        retry();
        return;
    }
    qDebug() << "[Login] http return header";
    // Header values only through the log masking: a cookie's value never
    // reaches the log.
    for (const QNetworkReply::RawHeaderPair &header : reply->rawHeaderPairs())
        qDebug() << header.first << AccountProtocol::forLog(header.second);
    processResponse(utf8UpToNul(reply->readAll()));
}

void LoginWindow::processResponse(const QString &body)
{
    qDebug() << "[Login]" << AccountProtocol::forLog(body);
    // Three outcomes follow: a body that is no JSON object, or a success without a token, is
    // resent; a refusal ends the attempt with the server's message; a token goes on to the account
    // model.
    const AccountProtocol::Reply reply = AccountProtocol::readReply(body);
    if (!reply.isObject) {
        qDebug() << "[login] parse json error retry";
        retry();
        return;
    }
    if (!reply.isSuccess()) {
        // The server has decided, so resending would not help; the next submit starts with the
        // full number of resends.
        m_retryCount = 0;
        m_loading->hide();
        showPwdMessage(reply.msg);
        return;
    }
    const QString token = reply.token();
    if (token.isEmpty()) {
        retry();
        return;
    }
    // The overlay stays until the account model tells the outcome; the
    // resend count is kept.
    User::Instance()->setUserToken(token);
    Config *config = Config::Instance();
    config->setRememberUserAccount(m_email);
    GAnalytics::instance()->sendEvent(QStringLiteral("user_login"));
    const bool remember = ui->rememberCheck->isChecked();
    config->setRememberUserLogin(remember);
    // Written in both cases: without the tick the empty string removes a password stored earlier,
    // while the account stays remembered.
    config->setRememberUserPwd(remember ? m_pwd : QString());
}

void LoginWindow::retry()
{
    // Counting from 0, six failures each plan a resend and the seventh shows the message, which
    // makes seven posts.
    if (m_retryCount < kResendLimit) {
        ++m_retryCount;
        const QString email = m_email;
        const QString pwd = m_pwd;
        // The overlay stays up during the pause and so keeps new submits out until the resend has
        // been answered.
        startOwnedSingleShot(this, QLatin1String(kResendTimerName), s_waits.resend,
                             [this, email, pwd] { emit sBeginNetworkLogin(email, pwd); });
        return;
    }
    // The budget is given back together with the overlay, so that the user can submit again with
    // six resends.
    m_retryCount = 0;
    m_loading->hide();
    showPwdMessage(QLatin1String(kNetworkError));
}

// --- the outcome ----------------------------------------------------------------------------

void LoginWindow::onTokenLoginSuccess(bool bSuccess)
{
    // Both outcomes end the busy state; after a failure the button works again.
    m_loading->hide();
    if (bSuccess) {
        // The signal comes from the shared account model and can arrive while the dialog is
        // hidden, when there is no window to show a toast over.
        if (isVisible())
            AutoCloseMessageBox::show(tr("Logged in successfully"), geometry(), this, 0, s_waits.successToast, false,
                                      true);
        close();
        return;
    }
    AutoCloseFailedBox::show(tr("Failed to login."), geometry(), this, true);
}

// --- the other controls ---------------------------------------------------------------------

void LoginWindow::onClose()
{
    reject();
}

void LoginWindow::onPwdEyeToggle(bool toggled)
{
    ui->loginPwdEdit->setEchoMode(toggled ? QLineEdit::Normal : QLineEdit::Password);
}

void LoginWindow::onRememberBtnClicked()
{
    // The text acts as part of the box: toggle() emits toggled, so Config is written in
    // onRememberCheckToggled() for both.
    ui->rememberCheck->toggle();
}

void LoginWindow::onRememberCheckToggled(bool bToggled)
{
    // Saved at once, without waiting for a log-in. The stored password is left alone here;
    // processResponse() settles it after a success.
    Config::Instance()->setRememberUserLogin(bToggled);
}

void LoginWindow::onLoginForgetBtnClicked()
{
    // Set before reject(), so that the opener finds the flag when it regains control; the sign-up
    // path does the same.
    m_bToForgetPwd = true;
    reject();
}

void LoginWindow::onLoginSignupBtnClicked()
{
    m_bToSignup = true;
    reject();
}

void LoginWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else
        BaseDialog::changeEvent(event);
}

void LoginWindow::retranslate()
{
    // The message lines keep their texts.
    ui->parseTipsLabel->setText(tr("Login"));
    // This editor is created in the constructor and is not part of the form, so its placeholder is
    // set only there and here.
    m_emailEdit->setPlaceholderText(tr("Email"));
    ui->loginPwdEdit->setPlaceholderText(tr("Password"));
    ui->rememberBtn->setText(tr("Remember password"));
    ui->loginForgetBtn->setText(tr("Forgot password >"));
    ui->loginBtn->setText(tr("Login"));
    ui->loginSignupBtn->setText(tr("New here? Sign up  >"));
}
