#include "account/ActivateAccountWindow.h"
#include "ui_ActivateAccountWindow.h"

#include "core/Config.h"
#include "engine/Quarrioutil.h"
#include "widgets/LoadingWd.h"
#include "widgets/OwnedSingleShot.h"
#include "widgets/StdLineedit.h"

#include <QEvent>
#include <QPixmap>

namespace {

// The dialog's accent, fixed here rather than taken from the brand colours.
const char kAccent[] = "rgba(28, 141, 252, 1)";
const char kAccentHover[] = "rgba(28, 141, 252, 0.7)";

// Field messages are shown as written, in English.
const char kEnterEmail[] = "Please enter your email.";

} // namespace

ActivateAccountWindow::ActivateAccountWindow(QWidget *parent)
    : BaseDialog(parent, true)
    , ui(new Ui::ActivateAccountWindow)
{
    setObjectName(QStringLiteral("ActivateAccountWindow"));
    // Added to the base dialog's frameless dialog: a frameless tool window.
    setWindowFlags(windowFlags() | Qt::Popup);
    showCaption(false);
    enableCaptionCanMove(true);
    setCaptionHeight(70);

    ui->setupUi(baseMainFrame);
    setWindowTitle(tr("Activate Your Account"));
    useFrameSize();
    setBorderRadius(16);
    setAttribute(Qt::WA_DeleteOnClose, false);

    ui->activateEmailLabel->clear();
    ui->activatePwdLabel->clear();
    connect(ui->closeBtn, &QPushButton::clicked, this, &ActivateAccountWindow::onClose);
    ui->closeBtn->move(20, 20);
    ui->closeBtn->raise();
    ui->closeBtn->hide();

    for (StdLineedit *field : {ui->activateEmailEdit, ui->activatePwdEdit})
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui->activatePwdEye->setNormalIcon(QPixmap(QStringLiteral(":/image/pwd_normal@2x.png")));
    ui->activatePwdEye->setIconHover(QPixmap(QStringLiteral(":/image/pwd_normal_active@2x.png")));
    ui->activatePwdEye->setCheckedIcon(QPixmap(QStringLiteral(":/image/pwd_open@2x.png")));
    ui->activatePwdEye->setCheckedIconHover(QPixmap(QStringLiteral(":/image/pwd_open_active@2x.png")));

    const QString accent = QLatin1String(kAccent);
    ui->widget_5->setStyleSheet(ui->widget_5->styleSheet()
                                + QStringLiteral("QPushButton#activateNextBtn { border: 0; background: %1; "
                                                 "border-radius: 20px; font-size: 16px;  color: white; }"
                                                 "QPushButton#activateNextBtn:hover { background: %2; }")
                                      .arg(accent, QLatin1String(kAccentHover)));
    for (StdLineedit *field : {ui->activateEmailEdit, ui->activatePwdEdit})
        field->setStyleSheet(field->styleSheet()
                             + QStringLiteral("QLineEdit:focus { border: 1px solid %1; }").arg(accent));

    connect(ui->activatePwdEye, &QPushButton::toggled, this, &ActivateAccountWindow::onPwdEyeToggle);
    connect(ui->activateNextBtn, &QPushButton::clicked, this, &ActivateAccountWindow::onActivateNextBtnClicked);
    connect(ui->activatePwdEdit, &StdLineedit::sStdLineeditFocusOut, this,
            &ActivateAccountWindow::onActivatePwdEditFocusOut);
    connect(ui->activatePwdEdit, &StdLineedit::sStdLineeditFocusIn, this,
            &ActivateAccountWindow::onActivatePwdEditFocusIn);
    connect(ui->activatePwdEdit, &StdLineedit::sEnter, this, &ActivateAccountWindow::onActivatePwdEditEnter);

    // The address the notice is for; the start-up sign-in falls back on the
    // signed-in address when none was stored with the notice, and so does
    // the field. With neither, Next could never send: the close button is
    // the way out, and the notice stays for a later sign-in.
    Config *config = Config::Instance();
    QString email = config->getRegisterEmail();
    if (email.isEmpty())
        email = config->getAccountEmail();
    ui->activateEmailEdit->setEnabled(false);
    ui->activateEmailEdit->setText(email);
    if (email.isEmpty())
        ui->closeBtn->show();

    connect(this, &ActivateAccountWindow::sBeginNetworkLogin, this, &ActivateAccountWindow::onBeginNetworkLogin);
    // Every answer of the transport reaches every listener; the dialog is
    // the connection's context, so none reaches it once it is gone.
    if (Quarrioutil *transport = Quarrioutil::Instance()) {
        connect(transport, &Quarrioutil::sPerformRemoteUrl, this,
                [this](int callbackId, int httperror, QString response) {
                    onPerformRemoteUrl(callbackId, httperror, response);
                });
    }

    // The rules appended above take effect once the sheet is set again.
    startOwnedSingleShot(this, QStringLiteral("activateRestyleTimer"), 10, [this] { setStyleSheet(styleSheet()); });

    m_loading = new LoadingWd(this);
    m_loading->hide();

    SetPasswordRequest::Parts parts;
    parts.dialog = this;
    parts.loading = m_loading;
    parts.message = ui->activatePwdLabel;
    parts.logTag = QStringLiteral("[Set Password]");
    parts.successText = [this] { return tr("Set successfully."); };
    parts.resend = [this](const QString &email, const QString &pwd) { emit sBeginNetworkLogin(email, pwd); };
    m_request.setParts(std::move(parts));
}

ActivateAccountWindow::~ActivateAccountWindow()
{
    StdLineedit::detachFieldsFrom(this);
    delete ui;
}

bool ActivateAccountWindow::checkEmail(bool send)
{
    Q_UNUSED(send)
    if (ui->activateEmailEdit->text().isEmpty()) {
        ui->activateEmailLabel->setText(QLatin1String(kEnterEmail));
        return false;
    }
    return true;
}

bool ActivateAccountWindow::checkPwd()
{
    return SetPasswordRequest::checkTypedPassword(ui->activatePwdEdit->text(), ui->activatePwdLabel);
}

void ActivateAccountWindow::onActivateNextBtnClicked()
{
    ui->activateEmailLabel->clear();
    ui->activatePwdLabel->clear();
    // What is sent: the address simplified and without double quotes, the
    // password simplified; the checks read the fields as typed.
    const QString email = ui->activateEmailEdit->text().simplified().remove(QLatin1Char('"'));
    const QString pwd = ui->activatePwdEdit->text().simplified();
    if (!checkEmail(false))
        return;
    if (!checkPwd())
        return;
    m_loading->setGeometry(QRect(baseMainFrame->mapTo(this, QPoint(0, 0)), baseMainFrame->size()));
    m_loading->show();
    m_loading->raise();
    onBeginNetworkLogin(email, pwd);
}

void ActivateAccountWindow::onBeginNetworkLogin(QString email, QString pwd)
{
    m_request.send(email, pwd);
}

void ActivateAccountWindow::onPerformRemoteUrl(int callbackId, int httperror, QString response)
{
    m_request.answer(callbackId, httperror, response);
}

void ActivateAccountWindow::onPwdEyeToggle(bool toggled)
{
    ui->activatePwdEdit->setEchoMode(toggled ? QLineEdit::Normal : QLineEdit::Password);
}

void ActivateAccountWindow::onActivatePwdEditFocusIn()
{
    ui->activatePwdLabel->clear();
}

void ActivateAccountWindow::onActivatePwdEditFocusOut()
{
    checkPwd();
}

void ActivateAccountWindow::onActivatePwdEditEnter()
{
    onActivateNextBtnClicked();
}

void ActivateAccountWindow::onClose()
{
    reject();
}

void ActivateAccountWindow::changeEvent(QEvent *event)
{
    if (event->type() != QEvent::LanguageChange) {
        QWidget::changeEvent(event);
        return;
    }
    // The message lines keep their text.
    setWindowTitle(tr("Activate Your Account"));
    ui->label->setText(tr("To activate your account, please set a password for your registered email."));
    ui->label_3->setText(tr("Email"));
    ui->activateEmailEdit->setPlaceholderText(tr("Email"));
    ui->label_4->setText(tr("Password"));
    ui->activatePwdEdit->setPlaceholderText(tr("Password must be 6-18 characters"));
    ui->activateNextBtn->setText(tr("Next"));
}
