#include "widgets/MessageDialog.h"
#include "ui_MessageDialog.h"

#include "core/FileHelpers.h"
#include "widgets/DialogPlacement.h"
#include "widgets/ModalAnswer.h"

#include <QDesktopServices>
#include <QTimer>

namespace {
const QString kAccent = QStringLiteral("rgba(28, 141, 252, 1)");
const QString kAccentHover = QStringLiteral("rgba(28, 141, 252, 0.7)");
} // namespace

MessageDialog::MessageDialog(const QString &text, QWidget *parent, int page, bool stayOnTop)
    : BaseDialog(parent, true)
    , ui(new Ui::MessageDialog)
{
    // Popup's type bits on top of the dialog's make a frameless tool window.
    Qt::WindowFlags flags = windowFlags() | Qt::WindowType(0x9);
    if (stayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);

    showCaption(false);
    enableCaptionCanMove(true);
    setCaptionHeight(24);
    ui->setupUi(baseMainFrame);
    useFrameSize();
    setBorderRadius(16);

    ui->stackedWidget->setCurrentIndex(page);
    if (page == 0)
        setWindowModality(Qt::ApplicationModal);
    centerWindow(false);

    ui->msgLabel->setText(text);
    fitMessage();

    connect(ui->msgLabel, &StdLabel::sClicked, this, &MessageDialog::onMsgLabelClicked);
    ui->closeBtn->raise();
    connect(ui->closeBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->okBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->tryBtn, &QPushButton::clicked, this, &QDialog::accept);

    setAllStyle();
    QTimer::singleShot(0, this, &MessageDialog::fitToContents);
}

MessageDialog::~MessageDialog()
{
    delete ui;
}

void MessageDialog::setCancelText(QString text)
{
    ui->cancelBtn->setText(text);
}

void MessageDialog::setCurrentPage(int page, QString text)
{
    ui->stackedWidget->setCurrentIndex(page);
    ui->msgLabel->setText(text);
    fitMessage();
    fitToContents();
}

QPushButton *MessageDialog::getTryBtn()
{
    return ui->tryBtn;
}

void MessageDialog::setOpenExternalLink(const QUrl &url)
{
    ui->msgLabel->setTextFormat(Qt::RichText);
    ui->msgLabel->setOpenExternalLinks(true);
    ui->msgLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    ui->msgLabel->setCursor(Qt::PointingHandCursor);
    m_externalLink = url;
}

void MessageDialog::setAllStyle()
{
    const QString filled = QStringLiteral("QPushButton { background: %1; color: #FFFFFF; font-size: 14px; "
                                          "font-weight: 460; padding-left: 16px; padding-right: 16px; "
                                          "border-radius: 4px; }"
                                          "QPushButton:hover { background: %2; }"
                                          "QPushButton:pressed { background: %2; }")
                               .arg(kAccent, kAccentHover);
    ui->okBtn->setStyleSheet(filled);
    ui->tryBtn->setStyleSheet(filled);
    ui->cancelBtn->setStyleSheet(QStringLiteral(
        "QPushButton { background: #FFF; color: #9C9C9C; font-size: 14px; font-weight: 460; border-radius: 4px; "
        "border: 1px solid #EFEFEF; }"
        "QPushButton:hover { background: #FFF; border: 1px solid #EFEFEF; }"
        "QPushButton:pressed { background: #FFF; border: 1px solid #EFEFEF; }"));
}

void MessageDialog::information(const QString &text, QWidget *parent)
{
    MessageDialog box(text, parent, 1);
    ModalAnswer::exec(&box);
}

bool MessageDialog::information(const QString &text, const QString &okText, QWidget *parent)
{
    MessageDialog box(text, parent, 1);
    box.ui->okBtn->setText(okText);
    return ModalAnswer::exec(&box) == QDialog::Accepted;
}

bool MessageDialog::information(const QString &text, const QString &tryText, QWidget *parent, int page,
                                QString objectName, QString cancelText, bool stayOnTop)
{
    auto *box = new MessageDialog(text, parent, page, stayOnTop);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(objectName);
    box->ui->tryBtn->setText(tryText);
    box->ui->cancelBtn->setText(cancelText);
    // Kept over its parent by the dialog itself (centerWindow).
    box->show();
    // exec() frees the box on its way out (delete-on-close).
    return ModalAnswer::exec(box) == QDialog::Accepted;
}

MessageDialog *MessageDialog::information(const QString &text, const QUrl &url, QWidget *parent, int page)
{
    auto *box = new MessageDialog(text, parent, page, false);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setOpenExternalLink(url);
    box->show();
    return box;
}

void MessageDialog::onMsgLabelClicked()
{
    if (m_externalLink.isEmpty())
        return;
    // The link goes through the checked openers; what they refuse or the
    // desktop cannot open gives the blank page (our own address) instead.
    const bool mail = m_externalLink.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0;
    if (!(mail ? open_mail_link(m_externalLink) : open_outside_url(m_externalLink)))
        QDesktopServices::openUrl(QUrl(QStringLiteral("about:blank")));
}

void MessageDialog::fitMessage()
{
    StdLabel *label = ui->msgLabel;
    // The label's own sheet sets its font; measure with it.
    label->ensurePolished();
    // A label never measures below its minimum height: free it of the
    // former message's first.
    label->setMinimumHeight(0);
    const int height = label->heightForWidth(label->width());
    label->setFixedHeight(qMax(height, label->fontMetrics().height()));
}

void MessageDialog::fitToContents()
{
    // Taken first: laying out may already grow the box to its new minimum.
    const QPoint centre = geometry().center();
    // Lay the form out now, from the message outwards, so that the box's
    // size hint already counts the message as it is.
    for (QWidget *widget = ui->msgLabel->parentWidget(); widget; widget = widget->parentWidget()) {
        if (widget->layout())
            widget->layout()->activate();
        if (widget == this)
            break;
    }
    resize(sizeHint());
    // Placed anew for its size by its placement, where it has one.
    if (isKeptPlaced(this))
        return;
    QRect fitted = geometry();
    fitted.moveCenter(centre);
    move(fitted.topLeft());
}
