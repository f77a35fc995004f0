/*
 * Builds the widget tree of one selectable row and works out how much width is left for its texts.
 * setupUi() creates the widgets, keeps their pointers in the struct and leaves ownership to Qt's
 * parent chain, so the pointers are good as long as the form lives. The row is laid out with the
 * constants below and textWidth() subtracts the same ones, so a change to the row's items has to
 * reach both methods.
 */
#include "search/page/BatchRowForm.h"

#include "core/InitSkin.h"
#include "widgets/OutsideText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QString>
#include <QVBoxLayout>

namespace {

const int kSideMargin = 32;
const int kSpacing = 15;
const int kCheckboxSide = 16;
const int kSnapshotWidth = 124;
const int kSnapshotHeight = 70;
const int kGapWidth = 40;

template<typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel *textLabel(QWidget *parent, const char *name, const char *style)
{
    auto *label = named(new QLabel(parent), name);
    label->setStyleSheet(QLatin1String(style));
    OutsideText::keepPlain(label);
    label->setIndent(5);
    // Long titles are cut to the room there is (see textWidth) instead of
    // widening the row.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

// Expects a form that has no layout yet, since Qt does not replace an existing one. The widget
// members are null until this has run.
void BatchRowForm::setupUi(QWidget *form, const QString &formName)
{
    form->setObjectName(formName);
    form->resize(661, 78);

    auto *verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(5);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    downloadItem = named(new QFrame(form), "downloadItem");
    downloadItem->setFrameShape(QFrame::NoFrame);
    // The row needs 78 pixels, the 70 of the thumbnail plus 4 above and 4 below, which is also the
    // height the form starts with.
    downloadItem->setMaximumHeight(90);
    downloadItem->setStyleSheet(QStringLiteral("QFrame#downloadItem { background: #fff; }"));
    auto *row = new QHBoxLayout(downloadItem);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(kSpacing);
    row->setContentsMargins(kSideMargin, 4, kSideMargin, 4);

    batchItemCheckbox = named(new QPushButton(downloadItem), "batchItemCheckbox");
    batchItemCheckbox->setFixedSize(kCheckboxSide, kCheckboxSide);
    batchItemCheckbox->setCheckable(true);
    batchItemCheckbox->setCursor(Qt::PointingHandCursor);
    batchItemCheckbox->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
    // One icon holds both pictures, so the checkable button swaps them by its own On and Off state
    // and no slot is needed.
    QIcon boxIcon;
    boxIcon.addFile(QStringLiteral(":/image/batch_chackable@2x.png"), QSize(), QIcon::Normal, QIcon::Off);
    boxIcon.addFile(QStringLiteral(":/image/batch_checked@2x_%1.png").arg(brandKey()), QSize(), QIcon::Normal,
                    QIcon::On);
    batchItemCheckbox->setIcon(boxIcon);
    batchItemCheckbox->setIconSize(QSize(kCheckboxSide, kCheckboxSide));
    row->addWidget(batchItemCheckbox);

    batchItemSnapshot = named(new QLabel(downloadItem), "batchItemSnapshot");
    batchItemSnapshot->setFixedSize(kSnapshotWidth, kSnapshotHeight);
    // Pictures are stretched to 124 x 70 whatever their own proportions are.
    batchItemSnapshot->setScaledContents(true);
    batchItemSnapshot->setPixmap(QPixmap(QStringLiteral(":/image/downloading_picture.png")));
    auto *overlay = new QHBoxLayout(batchItemSnapshot);
    overlay->setSpacing(0);
    overlay->setContentsMargins(0, 0, 0, 0);
    overlay->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    widget_7 = named(new QWidget(batchItemSnapshot), "widget_7");
    widget_7->setStyleSheet(QStringLiteral("QWidget#widget_7 { background: transparent; }"));
    overlay->addWidget(widget_7);
    row->addWidget(batchItemSnapshot);

    widget_5 = named(new QWidget(downloadItem), "widget_5");
    auto *texts = new QVBoxLayout(widget_5);
    texts->setSpacing(4);
    texts->setContentsMargins(0, 0, 0, 0);
    // This spacer and its twin under the view line share the spare height, which keeps the two
    // lines vertically centred.
    texts->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    batchItemTitle = textLabel(widget_5, "batchItemTitle", "font-size: 16px; font-family: \"Open Sans\"; color: #000000;");
    texts->addWidget(batchItemTitle);
    batchItemViews = textLabel(widget_5, "batchItemViews", "font-size: 14px; font-family: \"Open Sans\"; color: #9C9C9C;");
    batchItemViews->setText(QStringLiteral("104M views - 2 years ago"));
    texts->addWidget(batchItemViews);
    texts->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Stretch 1 hands the spare width to the text column; the gap after it has stretch 0 and stays
    // at the 40 pixels textWidth() counts on.
    row->addWidget(widget_5, 1);

    row->addItem(new QSpacerItem(kGapWidth, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    verticalLayout->addWidget(downloadItem);
}

// The row's four items have three spacings between them. Taken are 64 + 16 + 124 + 40 + 45 = 289,
// so a row of 661 leaves 372, and a row of 289 or less gives 0 instead of a negative width.
int BatchRowForm::textWidth(int rowWidth)
{
    const int taken = 2 * kSideMargin + kCheckboxSide + kSnapshotWidth + kGapWidth + 3 * kSpacing;
    return qMax(0, rowWidth - taken);
}
