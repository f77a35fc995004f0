/*
 * Drives a clickable card whose hover glow and button glow are separate drop-shadow effects. Enter
 * and leave events add and remove the card's glow, while an event filter on the inner button
 * handles the button's glow and its press look. A left release on the card and the button's own
 * click both end in sClicked. m_pressed links the two paths: a press or click that has removed the
 * card's glow sets it, and the next leave resets it.
 */
#include "workspace/StartProjectionBtn.h"
#include "ui_StartProjectionBtn.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>

StartProjectionBtn::StartProjectionBtn(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::StartProjectionBtn)
{
    // Must run first, since the filter and the connection below need ui->pushButton to exist.
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->pushButton->installEventFilter(this);
    connect(ui->pushButton, &QPushButton::clicked, this, &StartProjectionBtn::sClicked);
}

StartProjectionBtn::~StartProjectionBtn()
{
    // Frees just the struct of pointers; the child widgets go with their parent.
    delete ui;
}

void StartProjectionBtn::setTitle(const QString &title, const QString &content)
{
    ui->titleLab->setText(title);
    ui->contentLab->setText(content);
}

void StartProjectionBtn::setIco(const QString &path)
{
    // Replaces the label's whole style sheet, so ":/a.png" yields "border-image:url(:/a.png);".
    ui->icoLab->setStyleSheet(QStringLiteral("border-image:url(%1);").arg(path));
}

QPushButton *StartProjectionBtn::getButton()
{
    return ui->pushButton;
}

void StartProjectionBtn::enterEvent(QEvent *event)
{
    // The effects have no parent: the widget owns them, and they stay out of
    // its children. A leave sent while the page is being hidden removes the
    // glow, and Qt's walk over the children must never meet it freed.
    auto *glow = new QGraphicsDropShadowEffect;
    glow->setBlurRadius(25);
    glow->setOffset(0, 0);
    glow->setColor(QColor(83, 170, 255, 64));
    // Takes ownership and deletes the effect set before, so repeated enters don't pile up.
    setGraphicsEffect(glow);
    QWidget::enterEvent(event);
}

void StartProjectionBtn::leaveEvent(QEvent *event)
{
    if (m_pressed)
        m_pressed = false;
    else
        setGraphicsEffect(nullptr);
    QWidget::leaveEvent(event);
}

void StartProjectionBtn::mouseReleaseEvent(QMouseEvent *event)
{
    // Releases over the button reach the button, not the card.
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        setGraphicsEffect(nullptr);
        emit sClicked();
    }
    QWidget::mouseReleaseEvent(event);
}

bool StartProjectionBtn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->pushButton) {
        QPushButton *button = ui->pushButton;
        switch (event->type()) {
        case QEvent::Enter: {
            auto *glow = new QGraphicsDropShadowEffect;
            glow->setOffset(0, 3);
            glow->setBlurRadius(12);
            // The form is #AARRGGBB: alpha 0x80 is 128 of 255, about half opaque.
            glow->setColor(QColor(QStringLiteral("#801C8DFC")));
            button->setGraphicsEffect(glow);
            break;
        }
        case QEvent::MouseButtonPress:
            m_pressed = true;
            setGraphicsEffect(nullptr);
            // The cast gives null when no glow is set, as on a press without a prior enter.
            if (auto *glow = qobject_cast<QGraphicsDropShadowEffect *>(button->graphicsEffect()))
                glow->setOffset(0, 1);
            break;
        case QEvent::MouseButtonRelease:
            if (auto *glow = qobject_cast<QGraphicsDropShadowEffect *>(button->graphicsEffect()))
                glow->setOffset(0, 3);
            break;
        case QEvent::Leave:
            button->setGraphicsEffect(nullptr);
            break;
        default:
            break;
        }
    }
    // The base returns false, so the button still receives the event and can emit clicked.
    return QWidget::eventFilter(watched, event);
}
