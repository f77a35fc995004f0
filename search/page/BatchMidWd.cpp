/*
 * Shows the select-all box, the "Selected" caption and the counter, with a thin line below them.
 * It holds no selection of its own: the page counts the rows and sets both the box and the
 * counter. A toggle by the user goes out through sAllToggled, while a state set by the page stays
 * silent, which keeps the two from triggering each other in a loop.
 */
#include "search/page/BatchMidWd.h"

#include "core/InitSkin.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

const char kGreyText[] = "font-size: 14px; font-family: \"Open Sans\"; color: #9C9C9C;";

} // namespace

BatchMidWd::BatchMidWd(QWidget *parent)
    : QFrame(parent)
{
    setupForm();
    // setAllChecked() removes and restores this same connection, so signal and slot must stay the
    // same in both places.
    connect(batch_title_all_btn, &QPushButton::toggled, this, &BatchMidWd::onAllBtnToggled);
}

void BatchMidWd::setupForm()
{
    setObjectName(QStringLiteral("BatchMidWd"));
    resize(727, 40);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#BatchMidWd { background: #FFF; }"));

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(32, 0, 32, 0);

    auto *widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setStyleSheet(QStringLiteral("QWidget#widget { border: 1px solid transparent; }"));
    auto *horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(8);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    batch_title_all_btn = new QPushButton(widget);
    batch_title_all_btn->setObjectName(QStringLiteral("batch_title_all_btn"));
    batch_title_all_btn->setFixedSize(16, 16);
    batch_title_all_btn->setCheckable(true);
    batch_title_all_btn->setCursor(Qt::PointingHandCursor);
    batch_title_all_btn->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
    QIcon boxIcon;
    // The icon holds one picture for the unchecked and one for the checked state, and the button
    // changes between them by itself. The checked picture depends on brandKey(), read once here.
    boxIcon.addFile(QStringLiteral(":/image/batch_chackable@2x.png"), QSize(), QIcon::Normal, QIcon::Off);
    boxIcon.addFile(QStringLiteral(":/image/batch_checked@2x_%1.png").arg(brandKey()), QSize(), QIcon::Normal,
                    QIcon::On);
    batch_title_all_btn->setIcon(boxIcon);
    batch_title_all_btn->setIconSize(QSize(16, 16));
    horizontalLayout->addWidget(batch_title_all_btn);

    label = new QLabel(widget);
    label->setObjectName(QStringLiteral("label"));
    label->setStyleSheet(QLatin1String(kGreyText));
    horizontalLayout->addWidget(label);

    batch_title_number_label = new QLabel(widget);
    batch_title_number_label->setObjectName(QStringLiteral("batch_title_number_label"));
    batch_title_number_label->setStyleSheet(QLatin1String(kGreyText));
    // Placeholder until the page calls setNumber().
    batch_title_number_label->setText(QStringLiteral("(1/27)"));
    horizontalLayout->addWidget(batch_title_number_label);

    // Takes the spare width, so box, caption and counter stay together on the left.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addWidget(widget);

    label_2 = new QLabel(this);
    label_2->setObjectName(QStringLiteral("label_2"));
    // The dividing line. In the 40 px the page gives this bar, it leaves 39 px for the row above.
    label_2->setFixedHeight(1);
    label_2->setStyleSheet(QStringLiteral("QLabel { background-color: #C5C5C5; }"));
    verticalLayout->addWidget(label_2);

    // Comes last because it writes to the caption label created above.
    retranslateUi();
}

void BatchMidWd::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("BatchMidWd", "Form"));
    label->setText(QCoreApplication::translate("BatchMidWd", "Selected"));
}

// The page passes the checked rows first and all rows second: setNumber(3, 27) shows "(3/27)". The
// values are not checked against each other.
void BatchMidWd::setNumber(int a, int b)
{
    batch_title_number_label->setText(QStringLiteral("(%1/%2)").arg(a).arg(b));
}

// Cuts the link to onAllBtnToggled() while the box changes. Otherwise, unchecking one of five
// checked rows would clear the box, the box would emit sAllToggled(false), and the page would
// uncheck the other four as well.
void BatchMidWd::setAllChecked(bool checked)
{
    disconnect(batch_title_all_btn, &QPushButton::toggled, this, &BatchMidWd::onAllBtnToggled);
    batch_title_all_btn->setChecked(checked);
    // Exactly one connection is made again, so a later click emits sAllToggled once.
    connect(batch_title_all_btn, &QPushButton::toggled, this, &BatchMidWd::onAllBtnToggled);
}

void BatchMidWd::onAllBtnToggled(bool bToggled)
{
    emit sAllToggled(bToggled);
}

void BatchMidWd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Only the caption has words to translate; the counter is digits and keeps its value. tr()
        // looks in the same "BatchMidWd" context as retranslateUi().
        label->setText(tr("Selected"));
        return;
    }
    QFrame::changeEvent(event);
}
