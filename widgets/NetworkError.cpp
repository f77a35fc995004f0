/*
 * Shows a white page whose Retry button brings up a spinner and passes the request on as sRetry().
 * The spinner's animation runs from construction to destruction; the handlers only show or hide
 * its label.
 */
#include "widgets/NetworkError.h"
#include "ui_NetworkError.h"

#include "core/AppColor.h"

#include <QPainter>
#include <QResizeEvent>

NetworkError::NetworkError(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::NetworkError)
{
    ui->setupUi(this);
    ui->timerLabel->raise();
    ui->timerLabel->hide();
    ui->timerLabel->start();
    ui->labelIcon->move(85, 26);
    ui->labelIcon->setFixedWidth(86);
    ui->labelIcon->setFixedHeight(99);
    ui->retryBtn->setStyleSheet(
        QStringLiteral("background: %1; border:none;border-radius: 8px;font-size: 16px;color: #FFFFFF; ")
            .arg(AppColor::Instance()->appButton()));
    connect(ui->retryBtn, &QPushButton::clicked, this, &NetworkError::onRetryButtonClicked);
}

NetworkError::~NetworkError()
{
    ui->timerLabel->stop();
    delete ui;
}

void NetworkError::init()
{
    ui->timerLabel->hide();
}

void NetworkError::onRetryButtonClicked()
{
    // Shown before the signal, so that an owner whose slot calls init() at once still ends with
    // the spinner hidden.
    ui->timerLabel->show();
    emit sRetry();
}

void NetworkError::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(QStringLiteral("#fff")));
}

void NetworkError::resizeEvent(QResizeEvent *event)
{
    const QSize size = event->size();
    // A 400 x 300 page puts the spinner at (160, 170): its right edge meets the horizontal centre,
    // and its top lies 20 below the vertical one.
    ui->timerLabel->setGeometry(size.width() / 2 - 40, size.height() / 2 + 20, 40, 40);
    QWidget::resizeEvent(event);
}

void NetworkError::showEvent(QShowEvent *event)
{
    // A page shown again starts without the spinner of an earlier retry.
    ui->timerLabel->hide();
    QWidget::showEvent(event);
}

void NetworkError::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    else
        QWidget::changeEvent(event);
}
