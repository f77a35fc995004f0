#include "search/page/SearchLoadingWd.h"

#include "widgets/StdLoading.h"

#include <QEvent>
#include <QHBoxLayout>

namespace {
const int kAnimationSide = 48;
} // namespace

SearchLoadingWd::SearchLoadingWd(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("SearchLoadingWd"));
    resize(421, 371);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.2);"));
    setWindowTitle(tr("Form"));

    m_animation = new StdLoading(this);
    m_animation->setObjectName(QStringLiteral("gif"));
    m_animation->setFixedSize(kAnimationSide, kAnimationSide);

    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->addWidget(m_animation, 0, Qt::AlignCenter);
    m_animation->start();
}

void SearchLoadingWd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(tr("Form"));
    QFrame::changeEvent(event);
}
