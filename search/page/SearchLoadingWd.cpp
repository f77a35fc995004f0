#include "search/page/SearchLoadingWd.h"

#include "widgets/StdLoading.h"

#include <QGridLayout>

namespace {
const int kAnimationSide = 40;
} // namespace

SearchLoadingWd::SearchLoadingWd(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("SearchLoadingWd"));
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background: rgba(255,255,255,120);"));

    m_animation = new StdLoading(this);
    m_animation->setObjectName(QStringLiteral("animationLabel"));
    m_animation->setFixedSize(kAnimationSide, kAnimationSide);
    m_animation->setMinDiameter(3.0f);
    m_animation->setMaxDiameter(7.0f);
    m_animation->setStyleSheet(QStringLiteral("background: transparent;"));

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_animation, 0, 0, Qt::AlignCenter);
    m_animation->start();
}
