#include "search/page/SearchNoFoundForm.h"

#include "widgets/StdLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

const char kSearchNoFoundAccent[] = "rgba(28, 141, 252, 1)";

void SearchNoFoundForm::setupUi(QWidget *panel, int contactHeight)
{
    panel->resize(661, 467);
    panel->setCursor(Qt::ArrowCursor);
    panel->setMouseTracking(true);

    auto *outer = new QVBoxLayout(panel);
    outer->setSpacing(5);
    auto *frame = new QFrame(panel);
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
    rowLayout->addStretch(1);
    auto *column = new QWidget(row);
    column->setObjectName(QStringLiteral("widget_9"));
    column->setMaximumHeight(180);
    rowLayout->addWidget(column);
    rowLayout->addStretch(1);

    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    picture = new QLabel(column);
    picture->setObjectName(QStringLiteral("label"));
    picture->setFixedSize(120, 100);
    picture->setScaledContents(true);
    picture->setPixmap(QPixmap(QStringLiteral(":/image/no_result_found@2x.png")));
    columnLayout->addWidget(picture, 0, Qt::AlignHCenter);
    columnLayout->addSpacing(16);
    headline = new QLabel(column);
    headline->setObjectName(QStringLiteral("label_2"));
    headline->setAlignment(Qt::AlignCenter);
    headline->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 460; color: black;"));
    columnLayout->addWidget(headline);
    contact = new StdLabel(column);
    contact->setObjectName(QStringLiteral("label_contact"));
    contact->setCursor(Qt::PointingHandCursor);
    contact->setAlignment(Qt::AlignCenter);
    contact->setMaximumHeight(contactHeight);
    contact->setStyleSheet(QStringLiteral("font-size: 14px; font-family: \"Open Sans\"; color: black;"));
    columnLayout->addWidget(contact);
}
