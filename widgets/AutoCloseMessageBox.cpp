#include "widgets/AutoCloseMessageBox.h"
#include "ui_AutoCloseMessageBox.h"

#include "core/Formatting.h"
#include "widgets/ModalAnswer.h"
#include "widgets/OutsideText.h"
#include "widgets/OwnedSingleShot.h"
#include "widgets/WindowShadow.h"

#include <QApplication>

namespace {
const int kDefaultDelay = 2500;
// Placement assumes the text's width plus this for the icon and margins.
const int kToastChrome = 68;
} // namespace

AutoCloseMessageBox::AutoCloseMessageBox(QWidget *parent, int msec)
    : QDialog(parent)
    , ui(new Ui::AutoCloseMessageBox)
{
    ui->setupUi(this);
    setProperty("m_bNoUseMaskLayer", QStringLiteral("true"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    WindowShadow::prepare(this);
    startOwnedSingleShot(this, QStringLiteral("closeTimer"), msec == 0 ? kDefaultDelay : msec, [this]() { close(); });
}

AutoCloseMessageBox::~AutoCloseMessageBox()
{
    delete ui;
}

void AutoCloseMessageBox::show(const QString &text, QRect area, QWidget *parent, int elideWidth, int msec,
                               bool leftAlign, bool modal)
{
    auto *toast = new AutoCloseMessageBox(parent, msec);
    // Freed once it closed: a modal one when its loop returns, another from
    // the event loop.
    toast->setAttribute(Qt::WA_DeleteOnClose);
    QString shown = text;
    if (elideWidth != 0)
        shown = format_middle_elide_text(text, textFont(), elideWidth);
    const int width = toast->setMsgText(shown);
    const int y = area.top() + (area.height() - toast->height()) / 2;
    const int x = leftAlign ? area.left() : area.left() + (area.width() - width) / 2;
    toast->move(x, y);
    if (modal)
        ModalAnswer::exec(toast);
    else
        toast->QDialog::show();
}

int AutoCloseMessageBox::setMsgText(QString text)
{
    // Measured as plain text, shown as plain text: the text may name a
    // folder or a file.
    OutsideText::setLabel(ui->msgText, text);
    return format_text_width(text, textFont()) + kToastChrome;
}

QFont AutoCloseMessageBox::textFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    return font;
}

void AutoCloseMessageBox::setCancelBtnText(QString) {}

void AutoCloseMessageBox::setDeleteBtnText(QString) {}
