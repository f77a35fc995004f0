/*
 * Builds the pop-up from its form and takes the focus itself, since only a widget that holds the
 * focus gets the focus-out event that closes it here.
 */
#include "widgets/NoValidUrlDetected.h"
#include "ui_NoValidUrlDetected.h"

#include "widgets/WindowShadow.h"

NoValidUrlDetected::NoValidUrlDetected(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::NoValidUrlDetected)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    WindowShadow::prepare(this);
    setFocus();
}

NoValidUrlDetected::~NoValidUrlDetected()
{
    delete ui;
}

void NoValidUrlDetected::focusOutEvent(QFocusEvent *event)
{
    close();
    QDialog::focusOutEvent(event);
}
