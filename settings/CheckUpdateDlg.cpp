#include "settings/CheckUpdateDlg.h"
#include "ui_CheckUpdateDlg.h"

#include "widgets/CustomShadowEffect.h"
#include "widgets/DialogPlacement.h"
#include "widgets/WindowShadow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

namespace {

// A dialog's own flags with the frameless and minimise hints added. Given
// at construction rather than set afterwards: a change of flags re-parents
// the window, which polishes the whole form again.
Qt::WindowFlags dialogFlags()
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowCloseButtonHint | Qt::FramelessWindowHint
                            | Qt::WindowMinimizeButtonHint;
    if (!QCoreApplication::testAttribute(Qt::AA_DisableWindowContextHelpButton))
        flags |= Qt::WindowContextHelpButtonHint;
    return flags;
}

} // namespace

CheckUpdateDlg::CheckUpdateDlg(QWidget *parent)
    : QDialog(parent, dialogFlags())
    , ui(new Ui::checkupdatedlg)
{
    ui->setupUi(this);
    setModal(true);
    WindowShadow::prepare(this);
    CustomShadowEffect::showShadow(ui->label);
    connect(ui->progress_btn, &QPushButton::clicked, this, &CheckUpdateDlg::cancelCheckUpdate);
    connect(ui->tip_closebtn, &QPushButton::clicked, this, &CheckUpdateDlg::cancelCheckUpdate);
}

CheckUpdateDlg::~CheckUpdateDlg()
{
    delete ui;
}

void CheckUpdateDlg::setShowState(SHOW_STATE state)
{
    ui->progress_wd->setVisible(state == SHOW_PROGRESS);
    ui->tipWd->setVisible(state == SHOW_TIP);
}

void CheckUpdateDlg::setProgress(int progress)
{
    ui->checkupdate_progress_bar->setValue(progress);
    ui->checkupdate_progress_bar->repaint();
}

void CheckUpdateDlg::setShowTip(const QString &tip)
{
    ui->tip_txt_lab->setText(tip);
}

void CheckUpdateDlg::centerWindow()
{
    keepOnScreen(this);
}

void CheckUpdateDlg::onLanguageChangedNotify()
{
    // The form carries no tip line, so the one the checker set stays.
    ui->retranslateUi(this);
}

bool CheckUpdateDlg::isProgressShown() const
{
    return !ui->progress_wd->isHidden();
}

bool CheckUpdateDlg::isTipShown() const
{
    return !ui->tipWd->isHidden();
}

int CheckUpdateDlg::progress() const
{
    return ui->checkupdate_progress_bar->value();
}

QString CheckUpdateDlg::tip() const
{
    return ui->tip_txt_lab->text();
}

void CheckUpdateDlg::setVisible(bool visible)
{
    // The automatic check makes this dialog and mostly never shows it:
    // decoding the picture waits for a show. It is there before the show's
    // first event, which the window's shadow looks at for the card it draws
    // (without a compositing manager the window is cut to it).
    if (visible && ui->label->pixmap(Qt::ReturnByValue).isNull())
        ui->label->setPixmap(QPixmap(QStringLiteral(":/image/upgrade_bg@2x.png")));
    QDialog::setVisible(visible);
}

void CheckUpdateDlg::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_bDrag = true;
        m_lastPos = event->globalPos();
    }
    QDialog::mousePressEvent(event);
}

void CheckUpdateDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (m_bDrag) {
        const QPoint now = event->globalPos();
        setGeometry(geometry().translated(now - m_lastPos));
        m_lastPos = now;
    }
    QDialog::mouseMoveEvent(event);
}

void CheckUpdateDlg::mouseReleaseEvent(QMouseEvent *event)
{
    m_bDrag = false;
    QDialog::mouseReleaseEvent(event);
}
