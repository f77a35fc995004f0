#include "search/page/SearchListNextWd.h"

#include "core/AppInfo.h"
#include "widgets/Button.h"
#include "widgets/StdLoading.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const char kBrandKey[] = "songvane";
const char kAccent[] = "rgba(28, 141, 252, 1)";
const char kGrayIcon[] = ":/image/retry_gray.png";

QString retryStyle(const QString &background, const QString &hover)
{
    return QStringLiteral("QPushButton{background: %1; border-radius: 4px; border: none;}"
                          "QPushButton:hover{background: %2;}")
        .arg(background, hover);
}
} // namespace

SearchListNextWd::SearchListNextWd(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchListNextWd"));
    setWindowTitle(QStringLiteral("SearchListNextWd"));
    resize(661, 51);
    setCursor(Qt::ArrowCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SearchListNextWd{background: #FFF;}"));

    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(5);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame_2"));
    frame->setMaximumHeight(248);
    frame->setFrameShape(QFrame::NoFrame);
    outer->addWidget(frame);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QWidget(frame);
    row->setObjectName(QStringLiteral("widget_8"));
    frameLayout->addWidget(row);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setSpacing(6);
    rowLayout->addStretch(1);
    m_loading = new StdLoading(row);
    m_loading->setObjectName(QStringLiteral("loadingLabel"));
    m_loading->setFixedSize(32, 32);
    rowLayout->addWidget(m_loading);
    auto *retryHolder = new QWidget(row);
    retryHolder->setObjectName(QStringLiteral("widget_9"));
    auto *holderLayout = new QHBoxLayout(retryHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_retry = new Button(retryHolder);
    m_retry->setObjectName(QStringLiteral("retryBtn"));
    m_retry->setFixedSize(366, 32);
    m_retry->setCursor(Qt::PointingHandCursor);
    holderLayout->addWidget(m_retry);
    rowLayout->addWidget(retryHolder);
    rowLayout->addStretch(1);

    auto *inside = new QHBoxLayout(m_retry);
    inside->setSpacing(9);
    inside->setContentsMargins(13, 0, 13, 0);
    inside->addStretch(1);
    m_retryIcon = new QLabel(m_retry);
    m_retryIcon->setObjectName(QStringLiteral("retryBtnIcon"));
    m_retryIcon->setFixedSize(16, 16);
    m_retryIcon->setScaledContents(true);
    m_retryIcon->setStyleSheet(QStringLiteral("background: none;"));
    m_retryIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_retryIcon);
    m_retryTitle = new QLabel(m_retry);
    m_retryTitle->setObjectName(QStringLiteral("retryBtnTitle"));
    m_retryTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_retryTitle);
    inside->addStretch(1);
    onRetryBtnLeave();
    m_retryTitle->setText(tr("Retry"));

    m_loading->setMaxDiameter(5.0f);
    m_loading->setMinDiameter(2.0f);
    m_loading->start();
    m_retry->hide();
    connect(m_retry, &Button::clicked, this, &SearchListNextWd::onRetryBtnClicked);
    connect(m_retry, &Button::sEnter, this, &SearchListNextWd::onRetryBtnEnter);
    connect(m_retry, &Button::sLeave, this, &SearchListNextWd::onRetryBtnLeave);
    applyBrandStyle();
}

void SearchListNextWd::applyBrandStyle()
{
    const QString name = AppInfo::Instance()->appName();
    if (name == QLatin1String("Welbrisk"))
        m_retry->setStyleSheet(retryStyle(QStringLiteral("rgb(255,230,230)"), QStringLiteral("rgba(255,230,230,0.8)")));
    else if (name == QLatin1String("Birrasol"))
        m_retry->setStyleSheet(retryStyle(QStringLiteral("rgb(239,226,255)"), QStringLiteral("rgba(239,226,255,0.8)")));
    else if (name == QLatin1String("Nuvotta"))
        m_retry->setStyleSheet(retryStyle(QStringLiteral("#F2F2F2"), QStringLiteral("rgba(255, 77, 111, 0.3)")));
    else
        m_retry->setStyleSheet(retryStyle(QStringLiteral("#F2F2F2"), QStringLiteral("#E2F2FF")));
}

void SearchListNextWd::startLoading()
{
    m_loading->show();
    m_retry->hide();
}

void SearchListNextWd::stopLoading()
{
    m_loading->hide();
    m_retry->show();
}

void SearchListNextWd::setNothing(bool nothing)
{
    if (nothing)
        hide();
    m_nothing = nothing;
}

void SearchListNextWd::onRetryBtnClicked()
{
    emit sRetry();
}

void SearchListNextWd::onRetryBtnEnter()
{
    m_retryIcon->setPixmap(QPixmap(QStringLiteral(":/image/retry_blue_%1.png").arg(QLatin1String(kBrandKey))));
    m_retryTitle->setStyleSheet(
        QStringLiteral("font-size: 14px;  color: %1; background: none; ").arg(QLatin1String(kAccent)));
}

void SearchListNextWd::onRetryBtnLeave()
{
    m_retryIcon->setPixmap(QPixmap(QString::fromLatin1(kGrayIcon)));
    m_retryTitle->setStyleSheet(QStringLiteral("font-size: 14px; color: #9C9C9C; background: none; "));
}

void SearchListNextWd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        m_retryTitle->setText(tr("Retry"));
    QWidget::changeEvent(event);
}
