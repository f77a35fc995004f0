/*
 * Starts the spinner's animation at construction and paints a veil of black at alpha 20 of 255
 * beneath the child widgets.
 */
#include "widgets/LoadingWd.h"
#include "ui_LoadingWd.h"

#include <QEvent>
#include <QPainter>

LoadingWd::LoadingWd(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::LoadingWd)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->loadingGif->start();
}

LoadingWd::~LoadingWd()
{
    delete ui;
}

void LoadingWd::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setBrush(QBrush(QColor(0, 0, 0, 20), Qt::SolidPattern));
    // The default pen also draws an outline. At width 100 it falls on x -1 and x 100, just outside
    // the visible 0 to 99.
    painter.drawRect(-1, -1, width() + 1, height() + 1);
}

void LoadingWd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    else
        QFrame::changeEvent(event);
}
