#include "widgets/AutoCloseFailedBox.h"
#include "ui_AutoCloseFailedBox.h"

#include "core/Formatting.h"
#include "widgets/ModalAnswer.h"
#include "widgets/OutsideText.h"
#include "widgets/OwnedSingleShot.h"
#include "widgets/WindowShadow.h"

#include <QApplication>

namespace {
const int kCloseDelay = 2500;
const int kToastChrome = 68;

QFont failedTextFont()
{
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Open Sans"));
    font.setPixelSize(14);
    return font;
}
} // namespace

bool AutoCloseFailedBox::isOpen = false;

AutoCloseFailedBox::AutoCloseFailedBox(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AutoCloseFailedBox)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    WindowShadow::prepare(this);
    setProperty("m_bNoUseMaskLayer", QStringLiteral("true"));
    isOpen = true;
    startOwnedSingleShot(this, QStringLiteral("closeTimer"), kCloseDelay, [this]() {
        m_closeTimerPending = false;
        isOpen = false;
        close();
    });
}

AutoCloseFailedBox::~AutoCloseFailedBox()
{
    // A toast freed with its parent before its timer fired is no longer up.
    if (m_closeTimerPending)
        isOpen = false;
    delete ui;
}

void AutoCloseFailedBox::show(const QString &text, QRect area, QWidget *parent, bool modal)
{
    auto *toast = new AutoCloseFailedBox(parent);
    // Freed once it closed: a modal one when its loop returns, another from
    // the event loop.
    toast->setAttribute(Qt::WA_DeleteOnClose);
    const int width = toast->setMsgText(text);
    toast->move(area.left() + (area.width() - width) / 2, area.top() + (area.height() - toast->height()) / 2);
    if (modal)
        ModalAnswer::exec(toast);
    else
        toast->QDialog::show();
}

int AutoCloseFailedBox::setMsgText(QString text)
{
    // Measured as plain text, shown as plain text: the text may name a file
    // or carry a server's words.
    OutsideText::setLabel(ui->msgText, text);
    return format_text_width(text, failedTextFont()) + kToastChrome;
}

void AutoCloseFailedBox::setCancelBtnText(QString) {}

void AutoCloseFailedBox::setDeleteBtnText(QString) {}
