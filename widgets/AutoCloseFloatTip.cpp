/*
 * Shows short-lived hint bubbles and keeps track of the named download hints. The named show
 * functions go through showNamedTip(), which places the bubble by its pointer and records it in a
 * static slot; the matching close functions reach it there through closeTip(). For three of the
 * four kinds countShowing() first decides from a stored counter whether the hint appears at all.
 * showToolTip() uses neither slot nor counter, so several of its tips can be open at once.
 */
#include "widgets/AutoCloseFloatTip.h"
#include "ui_AutoCloseFloatTip.h"

#include "core/Config.h"
#include "core/Formatting.h"
#include "mainwindow/MainWindow.h"
#include "widgets/OutsideText.h"
#include "widgets/OwnedSingleShot.h"
#include "widgets/WindowShadow.h"

namespace {
const int kCloseDelay = 3000;
// The pointer image sits this far down, just below the body.
const int kPointerTop = 30;
// Half the pointer image's width.
const int kPointerHalf = 7;
// How far the body reaches left of the pointer image.
const int kBodyInset = 20;
} // namespace

QPointer<AutoCloseFloatTip> AutoCloseFloatTip::msgBoxSelectToDownloadTooltip;
QPointer<AutoCloseFloatTip> AutoCloseFloatTip::msgBoxBatchDownloadTooltip;
QPointer<AutoCloseFloatTip> AutoCloseFloatTip::msgBoxParseDownloadTooltip;
QPointer<AutoCloseFloatTip> AutoCloseFloatTip::msgBoxHowToDownloadTooltip;

AutoCloseFloatTip::AutoCloseFloatTip(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AutoCloseFloatTip)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    WindowShadow::prepare(this);
    // The timer only closes the tip; freeing it is left to WA_DeleteOnClose, which the static show
    // functions set and this constructor does not.
    startOwnedSingleShot(this, QStringLiteral("closeTimer"), kCloseDelay, [this]() { close(); });
}

AutoCloseFloatTip::~AutoCloseFloatTip()
{
    delete ui;
}

void AutoCloseFloatTip::setMsgText(QString text)
{
    // A tip may show a file's path.
    OutsideText::setLabel(ui->msgText, text);
    adjustSize();
    // Needs the width that adjustSize() has just set: a tip 201 wide puts the image at 100 - 7 =
    // 93.
    ui->triWidgetMid->move(width() / 2 - kPointerHalf, kPointerTop);
}

int AutoCloseFloatTip::textWidth(const QString &text) const
{
    // Before its first show a label may not have its style sheet's font yet; polishing applies it,
    // so the font measured is the one displayed.
    ui->msgText->ensurePolished();
    return format_text_width(text, ui->msgText->font());
}

void AutoCloseFloatTip::showToolTip(QPoint pos, const QString &text)
{
    auto *tip = new AutoCloseFloatTip(g_mainWindow);
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->setMsgText(text);
    tip->move(pos);
    tip->show();
}

void AutoCloseFloatTip::showSelectToDownloadToolTip(QPoint pos)
{
    showNamedTip(msgBoxSelectToDownloadTooltip, true, pos, tr("Select to download"), PointerAt::Middle);
}

void AutoCloseFloatTip::showBatchDownloadToolTip(QPoint pos)
{
    if (!countShowing(&Config::getFirstShowBatchDownloadTooltip, &Config::setFirstShowBatchDownloadTooltip, 0))
        return;
    showNamedTip(msgBoxBatchDownloadTooltip, true, pos,
                 tr("Click here to select multiple items you want to download."), PointerAt::End);
}

void AutoCloseFloatTip::showParseDownloadToolTip(QPoint pos)
{
    if (!countShowing(&Config::getFirstShowParseDownloadTooltip, &Config::setFirstShowParseDownloadTooltip, 0))
        return;
    showNamedTip(msgBoxParseDownloadTooltip, true, pos, tr("Download Hi-Res audio or HD video here."),
                 PointerAt::Start);
}

void AutoCloseFloatTip::showHowToDownloadToolTip(QPoint pos)
{
    if (!countShowing(&Config::getFirstShowHowtoDownloadTooltip, &Config::setFirstShowHowtoDownloadTooltip, 1))
        return;
    // A second how-to tip leaves the first one to its own timer.
    showNamedTip(msgBoxHowToDownloadTooltip, false, pos,
                 tr("Learn how to download directly with the web browser."), PointerAt::End);
}

bool AutoCloseFloatTip::countShowing(int (Config::*read)(), void (Config::*write)(int), int limit)
{
    Config *config = Config::Instance();
    const int shown = (config->*read)();
    // With limit 1 the stored values 0 and 1 pass and become 1 and 2, then 2 is refused, which
    // makes two showings; limit 0 makes one.
    if (shown > limit)
        return false;
    // Counted before the tip shows.
    (config->*write)(shown + 1);
    return true;
}

void AutoCloseFloatTip::showNamedTip(QPointer<AutoCloseFloatTip> &slot, bool replaceOpen, QPoint pos,
                                     const QString &text, PointerAt pointer)
{
    // Has to come before the slot is overwritten below, because the close functions can reach the
    // old tip only through it.
    if (replaceOpen)
        closeTip(slot);
    auto *tip = new AutoCloseFloatTip(g_mainWindow);
    tip->setAttribute(Qt::WA_DeleteOnClose);
    slot = tip;
    OutsideText::setLabel(tip->ui->msgText, text);
    tip->adjustSize();
    const int w = tip->textWidth(text);
    int pointerX = 0;
    switch (pointer) {
    case PointerAt::Middle:
        pointerX = w / 2;
        break;
    case PointerAt::End:
        pointerX = w;
        break;
    case PointerAt::Start:
        pointerX = kBodyInset;
        break;
    }
    tip->ui->triWidgetMid->move(pointerX, kPointerTop);
    // For a text 120 wide, Middle puts the pointer at offset 60 and the tip's left edge at pos.x -
    // 80; End gives 120 and pos.x - 140. Start gives 20 and pos.x - 20: its offset is the body
    // inset itself, which the next line already subtracts.
    const int leftOfPointer = pointer == PointerAt::Start ? 0 : pointerX;
    tip->move(pos.x() - leftOfPointer - kBodyInset, pos.y());
    tip->show();
}

void AutoCloseFloatTip::closeTip(QPointer<AutoCloseFloatTip> &slot)
{
    if (!slot)
        return;
    slot->close();
    // Deletion after close() waits for the event loop, so the QPointer would not be null yet;
    // clearing it keeps a second call from closing the same tip again.
    slot = nullptr;
}

void AutoCloseFloatTip::closeSelectToDownloadToolTip()
{
    closeTip(msgBoxSelectToDownloadTooltip);
}

void AutoCloseFloatTip::closeBatchDownloadToolTip()
{
    closeTip(msgBoxBatchDownloadTooltip);
}

void AutoCloseFloatTip::closeParseDownloadToolTip()
{
    closeTip(msgBoxParseDownloadTooltip);
}

void AutoCloseFloatTip::closeHowToDownloadToolTip()
{
    closeTip(msgBoxHowToDownloadTooltip);
}
