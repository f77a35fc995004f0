/*
 * Asks whether to end a live stream download, as a modal dialog with a tick for not being asked
 * again. The static show() builds the box, centres it on the main window, runs it and returns true
 * only when it was confirmed. The tick starts from the stored setting, flips in m_dontRemind with
 * each click on its row, and is written back only by onAccept, so cancelling drops a changed tick.
 * show() does not read the setting to decide whether to ask: it opens the box on each call.
 */
#include "downloads/StopDownloadMessageBox.h"

#include "core/InitSkin.h"
#include "core/Config.h"
#include "mainwindow/MainWindow.h"
#include "widgets/CustomShadowEffect.h"
#include "widgets/ModalAnswer.h"
#include "widgets/StdWidget.h"
#include "widgets/WindowShadow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

StopDownloadMessageBox::StopDownloadMessageBox(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("StopDownloadMessageBox"));
    setWindowTitle(QStringLiteral("DeleteMessageBox"));
    resize(360, 206);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(11, 11, 11, 11);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setMinimumSize(342, 146);
    // Minimum and maximum are equal because the children sit at fixed coordinates inside the
    // frame; the layout only centres it.
    frame->setMaximumSize(342, 146);
    frame->setFrameShape(QFrame::NoFrame);
    layout->addWidget(frame, 0, Qt::AlignCenter);

    auto *title = new QLabel(tr("End the live stream download?"), frame);
    title->setObjectName(QStringLiteral("title"));
    title->setGeometry(0, 10, 341, 41);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    auto *cancel = new QPushButton(tr("Cancel"), frame);
    cancel->setObjectName(QStringLiteral("cancelBtn"));
    cancel->setGeometry(34, 99, 116, 32);
    auto *confirm = new QPushButton(tr("Confirm"), frame);
    confirm->setObjectName(QStringLiteral("stopDlMsgBox_confirmBtn"));
    confirm->setGeometry(177, 99, 116, 32);
    auto *tickRow = new StdWidget(frame);
    tickRow->setObjectName(QStringLiteral("dontRemindMeAgain"));
    tickRow->setGeometry(40, 50, 251, 41);
    auto *tickLayout = new QHBoxLayout(tickRow);
    tickLayout->setContentsMargins(0, 0, 0, 0);
    m_dontRemindCheck = new QLabel(tickRow);
    m_dontRemindCheck->setObjectName(QStringLiteral("dontRemindCheck"));
    m_dontRemindCheck->setFixedSize(16, 16);
    // The tick image is scaled to the 16 by 16 label, whatever its own size.
    m_dontRemindCheck->setScaledContents(true);
    auto *tickText = new QLabel(tr("Don't remind me again."), tickRow);
    tickText->setObjectName(QStringLiteral("label"));
    tickText->setWordWrap(true);
    tickLayout->addWidget(m_dontRemindCheck);
    tickLayout->addWidget(tickText, 1);
    for (QWidget *widget : {static_cast<QWidget *>(cancel), static_cast<QWidget *>(confirm),
                            static_cast<QWidget *>(tickRow), static_cast<QWidget *>(m_dontRemindCheck),
                            static_cast<QWidget *>(tickText)})
        widget->setCursor(Qt::PointingHandCursor);

    setStyleSheet(QStringLiteral(
        "QFrame#frame { background: rgba(255,255,255,1); border: 1px solid rgba(0, 0, 0, 0.05); border-radius: 5px; }"
        "QLabel#title { font-size: 16px; font-weight: 460; color: #000000; border: 0; }"
        "QLabel#label { border: 0; font-size: 14px; color: #000000; }"
        "QPushButton#cancelBtn { background: white; border-radius: 4px; border: 1px solid rgba(239, 239, 239, 1); "
        "font-size: 16px; font-weight: 460; color: rgba(156, 156, 156, 1); }"
        "QPushButton#cancelBtn:hover { color: rgba(156, 156, 156, 0.7); }"));

    setModal(true);
    // With a main window the dialog takes its width and height plus 22, replacing the 360 by 206
    // set above, and the frame floats in its middle.
    if (g_mainWindow) {
        move(g_mainWindow->pos());
        setFixedSize(g_mainWindow->width(), g_mainWindow->height() + 22);
    }
    // Adds to the flags QDialog has set, so the window stays a dialog. Changing flags hides a
    // visible widget, so this belongs before the box is shown.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    WindowShadow::prepare(this);

    // Only a stored 1 counts as ticked. The label has no image until showTick runs, which needs
    // m_dontRemindCheck to exist.
    m_dontRemind = Config::Instance()->getStopDownloadM3u8DontRemindMeAgain() == 1;
    showTick();
    frame->setStyleSheet(frame->styleSheet()
                         + QStringLiteral("QPushButton#stopDlMsgBox_confirmBtn { background: %1; border-radius:4px; "
                                          "font-size: 16px;font-weight:460; color: white; }"
                                          "QPushButton#stopDlMsgBox_confirmBtn:hover { background: %2; }")
                               .arg(QStringLiteral("rgba(28, 141, 252, 1)"), QStringLiteral("rgba(28, 141, 252, 0.7)")));
    CustomShadowEffect::showShadow(frame);

    connect(confirm, &QPushButton::clicked, this, &StopDownloadMessageBox::onAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tickRow, &StdWidget::sClicked, this, &StopDownloadMessageBox::onDontRemindMeAgain);
}

bool StopDownloadMessageBox::show(QWidget *parent)
{
    QPointer<StopDownloadMessageBox> box = new StopDownloadMessageBox(parent);
    // Replaces the position set in the constructor. For a 1000 by 700 main window at (100, 50) the
    // box is 1000 by 722 and goes to x = 100, y = 50 + (700 - 722) / 2 = 39.
    if (g_mainWindow) {
        const QRect main = g_mainWindow->geometry();
        box->move(main.x() + (main.width() - box->width()) / 2, main.y() + (main.height() - box->height()) / 2);
    }
    // Any result but Accepted counts as no. It is kept in a local because the box is deleted
    // before the return.
    const bool confirmed = ModalAnswer::exec(box) == QDialog::Accepted;
    // Gone already when the parent went while the question was open.
    delete box;
    return confirmed;
}

void StopDownloadMessageBox::onAccept()
{
    // Stored before accept() ends the dialog, so the caller finds the new value once show()
    // returns. An unticked box writes 0, which clears an earlier 1.
    Config::Instance()->setStopDownloadM3u8DontRemindMeAgain(m_dontRemind ? 1 : 0);
    accept();
}

void StopDownloadMessageBox::onDontRemindMeAgain()
{
    m_dontRemind = !m_dontRemind;
    showTick();
}

void StopDownloadMessageBox::showTick()
{
    // Only the ticked image varies with brandKey(); the unticked one is the same for each key.
    const QString path = m_dontRemind
        ? QStringLiteral(":/image/batch_checked@2x_%1.png").arg(brandKey())
        : QStringLiteral(":/image/batch_chackable@2x.png");
    m_dontRemindCheck->setPixmap(QPixmap(path));
}
