/*
 * Asks for a new password twice and sends it, with the address stored in the configuration, as a
 * set-password request. The constructor builds the form and hands m_request the widgets and
 * callbacks it works with, which must happen before anything is sent. Submit checks both fields,
 * compares them and calls onBeginNetworkLogin(); a resend comes back to the same slot through
 * sBeginNetworkLogin. Answers of the shared transport go the other way, through
 * onPerformRemoteUrl() into m_request. Closing with the button empties the stored password notice
 * first.
 */
#include "account/ChangeDefaultPasswordWindow.h"
#include "ui_ChangeDefaultPasswordWindow.h"

#include "core/AppColor.h"
#include "core/Config.h"
#include "engine/Quarrioutil.h"
#include "widgets/LoadingWd.h"
#include "widgets/OwnedSingleShot.h"
#include "widgets/StdLineedit.h"

#include <QEvent>
#include <QPixmap>

namespace {

// Shown as written, in English.
const char kMismatch[] = "The password does not match the previous one.";

} // namespace

ChangeDefaultPasswordWindow::ChangeDefaultPasswordWindow(QWidget *parent)
    : BaseDialog(parent, true)
    , ui(new Ui::ChangeDefaultPasswordWindow)
{
    setObjectName(QStringLiteral("ChangeDefaultPasswordWindow"));
    // Added to the base dialog's frameless dialog: a frameless tool window.
    setWindowFlags(windowFlags() | Qt::Popup);
    showCaption(false);
    enableCaptionCanMove(true);
    setCaptionHeight(70);

    // Creates the widgets, so every use of a ui member has to come after this call.
    ui->setupUi(baseMainFrame);
    // Set once, untranslated.
    setWindowTitle(QStringLiteral("Change Default Password"));
    useFrameSize();
    setBorderRadius(16);
    // Closing only hides the dialog; its creator or its parent has to free it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    ui->closeBtn->move(20, 20);
    // The button is placed by hand and may overlap other widgets of the frame; on top of them it
    // stays visible and clickable.
    ui->closeBtn->raise();
    connect(ui->closeBtn, &QPushButton::clicked, this, &ChangeDefaultPasswordWindow::onClose);
    ui->changePwdLabel->clear();
    ui->changePwd2Label->clear();

    for (StdLineedit *field : {ui->changePwdEdit, ui->changePwd2Edit})
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
    for (StdIconHoverButton *eye : {ui->changePwdEye, ui->changePwd2Eye}) {
        eye->setNormalIcon(QPixmap(QStringLiteral(":/image/pwd_normal@2x.png")));
        eye->setIconHover(QPixmap(QStringLiteral(":/image/pwd_normal_active@2x.png")));
        eye->setCheckedIcon(QPixmap(QStringLiteral(":/image/pwd_open@2x.png")));
        eye->setCheckedIconHover(QPixmap(QStringLiteral(":/image/pwd_open_active@2x.png")));
    }

    // This dialog's button and focus border follow the brand colours.
    AppColor *colors = AppColor::Instance();
    // Appended, so the rules the form brings along stay in force. The places are filled by number,
    // not by position: %1 and %2 are the normal gradient, %3 and %4 the hover gradient, %5 the
    // text and %6 the shadow, although %6 stands before %5 in the text. Keep the arguments in that
    // order.
    ui->widget_5->setStyleSheet(
        ui->widget_5->styleSheet()
        + QStringLiteral("QPushButton#submitBtn { border: 0; background: qlineargradient(spread : pad, x1 : 0, "
                         "y1 : 0, x2 : 1, y2 : 0, stop : 0 %1, stop : 1 %2); box-shadow: 0px 3px 7px 0px %6; "
                         "border-radius: 20px; font-size: 16px;  color: %5; }QPushButton#submitBtn:hover { "
                         "background: qlineargradient(spread : pad,x1 : 0,y1 : 0,x2 : 1,y2 : 0,stop : 0 %3,stop "
                         ": 1 %4); }")
              .arg(colors->appGradientButtonBegin(), colors->appGradientButtonEnd(),
                   colors->appGradientButtonHoverBegin(), colors->appGradientButtonHoverEnd(),
                   colors->appButtonText(), colors->appButtonShadow()));
    for (StdLineedit *field : {ui->changePwdEdit, ui->changePwd2Edit})
        field->setStyleSheet(field->styleSheet()
                             + QStringLiteral("QLineEdit:focus { border: 1px solid %1; }").arg(colors->appButton()));

    connect(ui->changePwdEye, &QPushButton::toggled, this, &ChangeDefaultPasswordWindow::onPwdEyeToggle);
    connect(ui->changePwd2Eye, &QPushButton::toggled, this, &ChangeDefaultPasswordWindow::onPwd2EyeToggle);
    connect(ui->submitBtn, &QPushButton::clicked, this, &ChangeDefaultPasswordWindow::onSubmitBtnClicked);
    connect(ui->changePwdEdit, &StdLineedit::sStdLineeditFocusOut, this,
            &ChangeDefaultPasswordWindow::onChangePwdEditFocusOut);
    connect(ui->changePwdEdit, &StdLineedit::sStdLineeditFocusIn, this,
            &ChangeDefaultPasswordWindow::onChangePwdEditFocusIn);
    connect(ui->changePwdEdit, &StdLineedit::sEnter, this, &ChangeDefaultPasswordWindow::onChangePwdEditEnter);
    connect(ui->changePwd2Edit, &StdLineedit::sStdLineeditFocusOut, this,
            &ChangeDefaultPasswordWindow::onChangePwd2EditFocusOut);
    connect(ui->changePwd2Edit, &StdLineedit::sStdLineeditFocusIn, this,
            &ChangeDefaultPasswordWindow::onChangePwd2EditFocusIn);
    connect(ui->changePwd2Edit, &StdLineedit::sEnter, this, &ChangeDefaultPasswordWindow::onChangePwd2EditEnter);
    // The request asks for a resend by way of this signal, so a resend takes the same path as the
    // first send.
    connect(this, &ChangeDefaultPasswordWindow::sBeginNetworkLogin, this,
            &ChangeDefaultPasswordWindow::onBeginNetworkLogin);
    // Every answer of the transport reaches every listener; the dialog is
    // the connection's context, so none reaches it once it is gone.
    if (Quarrioutil *transport = Quarrioutil::Instance()) {
        connect(transport, &Quarrioutil::sPerformRemoteUrl, this,
                [this](int callbackId, int httperror, QString response) {
                    onPerformRemoteUrl(callbackId, httperror, response);
                });
    }

    // The rules appended above take effect once the sheet is set again.
    startOwnedSingleShot(this, QStringLiteral("changeDefaultRestyleTimer"), 10,
                         [this] { setStyleSheet(styleSheet()); });

    // Created before the parts are filled in, because parts.loading takes a copy of the pointer.
    m_loading = new LoadingWd(this);
    m_loading->hide();

    SetPasswordRequest::Parts parts;
    parts.dialog = this;
    parts.loading = m_loading;
    // Messages of the request appear under the confirmation field, in the same label as that
    // field's own check and the mismatch text.
    parts.message = ui->changePwd2Label;
    parts.logTag = QStringLiteral("[Change Default Pwd]");
    // A function and not a finished text, so that tr() runs when the message is needed and follows
    // the language in use then.
    parts.successText = [this] { return tr("Changed successfully."); };
    // Captures the dialog itself; m_request is a member of it, so the callback does not outlive
    // what it points to.
    parts.resend = [this](const QString &email, const QString &pwd) { emit sBeginNetworkLogin(email, pwd); };
    m_request.setParts(std::move(parts));
}

ChangeDefaultPasswordWindow::~ChangeDefaultPasswordWindow()
{
    // Must come before ui is deleted: that frees only the struct of pointers, while the fields
    // live on until the base class destroys its children, and the slots behind their signals read
    // ui.
    StdLineedit::detachFieldsFrom(this);
    delete ui;
}

// Gives the verdict on the first field and leaves the message to its label. Leaving the field uses
// only the message; Submit uses the result as well.
bool ChangeDefaultPasswordWindow::checkPwd()
{
    return SetPasswordRequest::checkTypedPassword(ui->changePwdEdit->text(), ui->changePwdLabel);
}

bool ChangeDefaultPasswordWindow::checkPwd2()
{
    return SetPasswordRequest::checkTypedPassword(ui->changePwd2Edit->text(), ui->changePwd2Label);
}

void ChangeDefaultPasswordWindow::retry()
{
    m_request.retry();
}

// Stops at the first failure, in the order first field, second field, comparison, so one press
// reports one problem. Simplifying trims the ends and reduces inner runs of white space to one
// blank: "abc  123 " and "abc 123" count as equal, and "abc 123" is what is sent.
void ChangeDefaultPasswordWindow::onSubmitBtnClicked()
{
    ui->changePwd2Label->clear();
    ui->changePwdLabel->clear();
    // Compared and sent simplified; the checks read the fields as typed.
    const QString confirmation = ui->changePwd2Edit->text().simplified();
    const QString pwd = ui->changePwdEdit->text().simplified();
    if (!checkPwd())
        return;
    if (!checkPwd2())
        return;
    if (pwd != confirmation) {
        ui->changePwd2Label->setText(QLatin1String(kMismatch));
        return;
    }
    // The frame's position is converted to dialog coordinates because the loading widget is a
    // child of the dialog, not of the frame. Done at each submit, so it covers the frame as it is
    // now and blocks a view of the form while the request runs.
    m_loading->setGeometry(QRect(baseMainFrame->mapTo(this, QPoint(0, 0)), baseMainFrame->size()));
    m_loading->show();
    m_loading->raise();
    // The address the notice was stored with, as stored.
    onBeginNetworkLogin(Config::Instance()->getRegisterEmail(), pwd);
}

// Reached directly from Submit and by signal for a resend. The values are sent as they come, so
// cleaning and checking belong to the caller.
void ChangeDefaultPasswordWindow::onBeginNetworkLogin(QString email, QString pwd)
{
    m_request.send(email, pwd);
}

// Answers to other senders' requests arrive here too. None is filtered out at this point; the call
// id is passed on so that m_request can tell its own.
void ChangeDefaultPasswordWindow::onPerformRemoteUrl(int callbackId, int httperror, QString response)
{
    m_request.answer(callbackId, httperror, response);
}

void ChangeDefaultPasswordWindow::onPwdEyeToggle(bool toggled)
{
    ui->changePwdEdit->setEchoMode(toggled ? QLineEdit::Normal : QLineEdit::Password);
}

void ChangeDefaultPasswordWindow::onPwd2EyeToggle(bool toggled)
{
    ui->changePwd2Edit->setEchoMode(toggled ? QLineEdit::Normal : QLineEdit::Password);
}

// An old message goes away as soon as the user returns to the field; the check on leaving may set
// it again.
void ChangeDefaultPasswordWindow::onChangePwdEditFocusIn()
{
    ui->changePwdLabel->clear();
}

void ChangeDefaultPasswordWindow::onChangePwdEditFocusOut()
{
    checkPwd();
}

// Enter submits from either field. With a good first password and an empty second field, the user
// therefore gets the message of the second.
void ChangeDefaultPasswordWindow::onChangePwdEditEnter()
{
    onSubmitBtnClicked();
}

void ChangeDefaultPasswordWindow::onChangePwd2EditFocusIn()
{
    ui->changePwd2Label->clear();
}

// Checks this field by itself; whether the two passwords agree is looked at only on Submit.
void ChangeDefaultPasswordWindow::onChangePwd2EditFocusOut()
{
    checkPwd2();
}

void ChangeDefaultPasswordWindow::onChangePwd2EditEnter()
{
    onSubmitBtnClicked();
}

void ChangeDefaultPasswordWindow::onClose()
{
    // Closing drops the notice; the remembered log-in stays as it was.
    Config::Instance()->setRegisterPwdNotice(QString());
    // Comes after the notice is emptied, because reject() ends a modal run and the code that
    // opened the dialog may then read the configuration.
    reject();
}

// Sets the form's texts again after a change of language, and must be extended when the form gains
// a translated text. The window title is left out because it is not translated. Other change
// events go straight to QWidget and do not touch ui.
void ChangeDefaultPasswordWindow::changeEvent(QEvent *event)
{
    if (event->type() != QEvent::LanguageChange) {
        QWidget::changeEvent(event);
        return;
    }
    ui->closeBtn->setText(QString());
    ui->parseTipsLabel->setText(tr("You are currently logged in with the default password."));
    ui->label->setText(tr("Please change it to keep your account safe."));
    ui->label_3->setText(tr("New Password"));
    ui->label_4->setText(tr("Confirm New Password"));
    ui->changePwdEdit->setPlaceholderText(tr("Password must be 6-18 characters"));
    ui->changePwd2Edit->setPlaceholderText(tr("Password must be 6-18 characters"));
    ui->submitBtn->setText(tr("Submit"));
    // Drops messages set earlier, the mismatch text included. The checks that follow judge each
    // field alone, so a mismatch is reported again only at the next Submit.
    ui->changePwdLabel->clear();
    ui->changePwd2Label->clear();
    // An empty or wrongly sized field shows its message at once.
    checkPwd();
    checkPwd2();
}
