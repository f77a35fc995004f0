/*
 * Asks for a deletion in a box that covers the main window when there is one and otherwise takes
 * its own size. The constructor sizes and styles the box and wires both buttons, which is enough
 * for a caller that listens to sClicked. The static show() places the box again, waits for the
 * answer through ModalAnswer and returns it as a bool.
 */
#include "widgets/DeleteMessageBox.h"
#include "ui_DeleteMessageBox.h"

#include "mainwindow/MainWindow.h"
#include "widgets/CustomShadowEffect.h"
#include "widgets/DialogPlacement.h"
#include "widgets/ModalAnswer.h"
#include "widgets/WindowShadow.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {
// Centres `box` on `parent`, or on the primary screen without one.
void centreOn(QWidget *box, const QWidget *parent)
{
    if (parent)
        keepOverParent(box, parent);
    else
        keepOnScreen(box);
}
} // namespace

DeleteMessageBox::DeleteMessageBox(const QString &text, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DeleteMessageBox)
{
    ui->setupUi(this);
    ui->frame->setFrameShape(QFrame::NoFrame);
    setModal(true);
    // The size is fixed from the main window at construction and does not follow it later: a
    // window of 800 x 600 gives a box of 800 x 622.
    if (g_mainWindow) {
        move(g_mainWindow->pos());
        setFixedSize(g_mainWindow->width(), g_mainWindow->height() + 22);
    } else {
        adjustSize();
        centreOn(this, parent);
    }
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    WindowShadow::prepare(this);
    ui->title->setText(text);
    CustomShadowEffect::showShadow(ui->frame);
    ui->frame->setStyleSheet(ui->frame->styleSheet()
                             + QStringLiteral("QPushButton#deleteMsgBox_deleteBtn { background: %1; border-radius:4px; "
                                              "font-size:14px; font-weight:460; color: white; }"
                                              "QPushButton#deleteMsgBox_deleteBtn:hover { background: %2; }")
                                   .arg(QStringLiteral("rgba(28, 141, 252, 1)"),
                                        QStringLiteral("rgba(28, 141, 252, 0.7)")));

    // The result is set before the signal goes out, so a slot connected to sClicked can already
    // read result().
    connect(ui->deleteMsgBox_deleteBtn, &QPushButton::clicked, this, [this]() {
        accept();
        emit sClicked(true);
    });
    connect(ui->cancelBtn, &QPushButton::clicked, this, [this]() {
        reject();
        emit sClicked(false);
    });
}

DeleteMessageBox::~DeleteMessageBox()
{
    delete ui;
}

bool DeleteMessageBox::show(const QString &text, QWidget *parent)
{
    // A QPointer, because the parent owns the box too and may delete it during the wait; the
    // pointer then turns null and the delete below does nothing.
    QPointer<DeleteMessageBox> box = new DeleteMessageBox(text, parent);
    if (g_mainWindow) {
        // The box covers the main window, whose size it has: it goes where
        // the window is.
        const QRect main = g_mainWindow->geometry();
        const QRect own = box->geometry();
        // The box is taller than the window, so the vertical term is negative: (600 - 622) / 2 =
        // -11 puts its top 11 pixels above the window's and leaves the other 11 below.
        box->move(main.x() + (main.width() - own.width()) / 2, main.y() + (main.height() - own.height()) / 2);
    } else {
        centreOn(box, parent);
    }
    // The answer is copied into a local before the box is freed. Any result other than Accepted,
    // including a plain close, counts as no.
    const bool deleted = ModalAnswer::exec(box) == QDialog::Accepted;
    // Gone already when the parent went while the question was open.
    delete box;
    return deleted;
}
