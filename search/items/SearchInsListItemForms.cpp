/*
 * Creates the child widgets, layouts, fixed sizes and starting texts of the two forms and leaves
 * the pointers in public fields, through which the row later fills and shows them. Small helpers
 * strip a layout of its margins and attach object names, so each setupUi can be followed as a
 * top-down build of the widget tree. Both setupUi functions end in their retranslateUi, which sets
 * translated texts only and can run again at any later time. Qt parents own the widgets, so the
 * form objects free nothing themselves. Until setupUi has run, the fields hold no usable pointers.
 */
#include "search/items/SearchInsListItemForms.h"

#include "widgets/ButtonV2.h"
#include "widgets/OutsideText.h"
#include "widgets/StdLabel.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The constructor argument installs the layout on the owner, and Qt accepts only one layout per
// widget, so call this once for each. Without the zeroed margins every nested level would add the
// style's default margins and the fixed heights below would no longer fit.
template<typename Layout>
Layout *bareLayout(QWidget *owner, int spacing = 0)
{
    auto *layout = new Layout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Hands the widget back with its own type, so that creating, naming and storing it fit in one
// expression. Style sheet id selectors such as QWidget#searchItemTypeWd match on this name, so
// renaming a widget also means changing its selector. Names must be Latin-1.
template<typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The pixmap is stretched to the square, so a larger picture is simply drawn smaller. An empty
// picture path gives a blank label that still takes up its space, for pictures that the row sets
// later.
QLabel *pictureLabel(QWidget *parent, const char *name, int side, const QString &picture)
{
    auto *label = named(new QLabel(parent), name);
    label->setFixedSize(side, side);
    label->setScaledContents(true);
    if (!picture.isEmpty())
        label->setPixmap(QPixmap(picture));
    return label;
}

} // namespace

namespace Ui {

void SearchInsListItemWd::setupUi(QWidget *form)
{
    form->setObjectName(QStringLiteral("SearchInsListItemWd"));
    form->resize(661, 200);
    form->setCursor(Qt::ArrowCursor);
    form->setMouseTracking(true);
    // A rule without a selector also reaches the child widgets, so a child that needs a background
    // has to set its own.
    form->setStyleSheet(QStringLiteral("background: none;"));
    QVBoxLayout *rows = bareLayout<QVBoxLayout>(form);

    mainBlock = named(new QFrame(form), "mainBlock");
    // 108 is the 84 pixel thumbnail created below plus the 12 pixel margins above and below it.
    mainBlock->setMaximumHeight(108);
    auto *mainLayout = new QHBoxLayout(mainBlock);
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 12, 0, 12);

    headConWd = named(new QWidget(mainBlock), "headConWd");
    headConWd->setMinimumHeight(40);
    headConWd->setStyleSheet(QStringLiteral("border: 1px solid transparent;\n"));
    QHBoxLayout *head = bareLayout<QHBoxLayout>(headConWd);
    batchItemCheckbox = named(new QPushButton(headConWd), "batchItemCheckbox");
    batchItemCheckbox->setFixedSize(16, 16);
    batchItemCheckbox->setCheckable(true);
    head->addWidget(batchItemCheckbox);
    searchItemIndex = named(new QLabel(headConWd), "searchItemIndex");
    searchItemIndex->setStyleSheet(
        QStringLiteral("font-size: 14px;\nfont-family: \"Open Sans\";\ncolor: #9C9C9C;\n"));
    // By default a QLabel draws text that looks like HTML as rich text. The labels for index,
    // titles, views, picture format and folder pass through keepPlain before any text is put into
    // them, and a new label for such text should keep that order.
    OutsideText::keepPlain(searchItemIndex);
    searchItemIndex->setText(QStringLiteral("01"));
    head->addWidget(searchItemIndex);
    // Kept in a field because the row changes its width between normal and batch mode. A spacer is
    // no QObject: the layout it is added to owns and deletes it.
    indexSpacer = new QSpacerItem(6, 1, QSizePolicy::Fixed, QSizePolicy::Minimum);
    head->addItem(indexSpacer);
    mainLayout->addWidget(headConWd);

    searchItemSnapshot = named(new QLabel(mainBlock), "searchItemSnapshot");
    searchItemSnapshot->setFixedSize(150, 84);
    // Any pixmap is stretched to the label, so one with other proportions than the label would be
    // distorted unless it is fitted beforehand.
    searchItemSnapshot->setScaledContents(true);
    searchItemSnapshot->setPixmap(QPixmap(QStringLiteral(":/image/downloading_picture.png")));
    // The play button lies on the thumbnail; the badge sits in its top-right
    // corner.
    searchItemPlayBtn = named(new QPushButton(searchItemSnapshot), "searchItemPlayBtn");
    // The button is placed by coordinates and stays out of the corner layout, so it keeps this
    // position when the row gives the thumbnail another size.
    searchItemPlayBtn->setGeometry(60, 22, 40, 40);
    searchItemPlayBtn->setCursor(Qt::PointingHandCursor);
    searchItemPlayBtn->setStyleSheet(QStringLiteral("border: 0;\nbackground: none;"));
    searchItemPlayBtn->setIcon(QIcon(QStringLiteral(":/image/downloaded_play@2x.png")));
    searchItemPlayBtn->setIconSize(QSize(40, 40));
    auto *corner = new QVBoxLayout(searchItemSnapshot);
    corner->setContentsMargins(0, 0, 0, 0);
    corner->setSpacing(0);
    widget_7 = named(new QWidget(searchItemSnapshot), "widget_7");
    QHBoxLayout *badgeRow = bareLayout<QHBoxLayout>(widget_7);
    // Two expanding spacers hold the badge in its corner: this one pushes it to the right, the one
    // added below widget_7 pushes it up. They keep doing so at any thumbnail size.
    badgeRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    searchItemTypeWd = named(new QWidget(widget_7), "searchItemTypeWd");
    searchItemTypeWd->setFixedSize(24, 24);
    searchItemTypeWd->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits background and rounded corner to the badge itself. Without it the
    // icon label inside would be given the same rule and darken its area twice.
    searchItemTypeWd->setStyleSheet(QStringLiteral(
        "QWidget#searchItemTypeWd\n{\nbackground: rgba(0,0,0,0.5);\nborder-top-right-radius: 4px;\n}"));
    auto *badge = new QHBoxLayout(searchItemTypeWd);
    // The 16 pixel icon and 4 pixels on each side fill the 24 pixel badge exactly.
    badge->setContentsMargins(4, 4, 4, 4);
    searchItemTypeIcon = pictureLabel(searchItemTypeWd, "searchItemTypeIcon", 16,
                                      QStringLiteral(":/image/ins_picture_sm@2x.png"));
    badge->addWidget(searchItemTypeIcon);
    badgeRow->addWidget(searchItemTypeWd);
    corner->addWidget(widget_7);
    corner->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    mainLayout->addWidget(searchItemSnapshot);
    mainLayout->addItem(new QSpacerItem(16, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

    stackedWidget = named(new QStackedWidget(mainBlock), "stackedWidget");
    // Created without a parent, since the stacked widget adopts the page in addWidget.
    page = named(new QWidget, "page");
    QVBoxLayout *pageLayout = bareLayout<QVBoxLayout>(page);
    widget_5 = named(new QWidget(page), "widget_5");
    QVBoxLayout *info = bareLayout<QVBoxLayout>(widget_5);
    widget_4 = named(new QWidget(widget_5), "widget_4");
    widget_4->setFixedHeight(20);
    QHBoxLayout *titleRow = bareLayout<QHBoxLayout>(widget_4, 11);
    searchItemTitle = named(new StdLabel(widget_4), "searchItemTitle");
    searchItemTitle->setCursor(Qt::PointingHandCursor);
    searchItemTitle->setStyleSheet(QStringLiteral("color: #000000;\nfont-size: 14px;\n\n"));
    OutsideText::keepPlain(searchItemTitle);
    titleRow->addWidget(searchItemTitle);
    titleRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    info->addWidget(widget_4);
    searchViewsLabel = named(new QLabel(widget_5), "searchViewsLabel");
    searchViewsLabel->setStyleSheet(QStringLiteral("color: rgba(156, 156, 156, 1);\nfont-size: 12px;\n"));
    OutsideText::keepPlain(searchViewsLabel);
    // Sample text that stays visible until the row's setViewLabel replaces it on both pages.
    searchViewsLabel->setText(QStringLiteral("104M views - 2 years ago"));
    info->addWidget(searchViewsLabel);
    widget_3 = named(new QWidget(widget_5), "widget_3");
    QHBoxLayout *buttonsRow = bareLayout<QHBoxLayout>(widget_3);
    // Groups the download buttons, so that the row can hide or show them all through this one
    // widget.
    downloadedData = named(new QWidget(widget_3), "downloadedData");
    downloadedData->setMinimumHeight(32);
    QHBoxLayout *buttons = bareLayout<QHBoxLayout>(downloadedData, 16);

    // Makes a button whose content is separate labels in an inner layout. Callers reach that
    // layout through layout() and add the labels from left to right. The buttons become children
    // of downloadedData, which therefore has to exist before the first call.
    const auto buttonWithInside = [this](const char *name, int rightMargin) {
        auto *button = named(new ButtonV2(downloadedData), name);
        auto *inside = new QHBoxLayout(button);
        inside->setContentsMargins(12, 0, rightMargin, 0);
        inside->setSpacing(8);
        return button;
    };
    searchItemQuickDownloadBtn = buttonWithInside("searchItemQuickDownloadBtn", 0);
    searchItemQuickDownloadBtn->setMinimumSize(77, 32);
    searchItemQuickDownloadBtn->setMaximumHeight(32);
    mp3BtnIcon = pictureLabel(searchItemQuickDownloadBtn, "mp3BtnIcon", 16,
                              QStringLiteral(":/image/download_list_widget/download_arrow.png"));
    mp3BtnText = named(new QLabel(searchItemQuickDownloadBtn), "mp3BtnText");
    mp3BtnText->setFixedHeight(16);
    searchItemQuickDownloadBtn->layout()->addWidget(mp3BtnIcon);
    searchItemQuickDownloadBtn->layout()->addWidget(mp3BtnText);
    buttons->addWidget(searchItemQuickDownloadBtn);

    searchItemDownloadBtn = buttonWithInside("searchItemDownloadBtn", 12);
    searchItemDownloadBtn->setMinimumSize(140, 32);
    searchItemDownloadBtn->setMaximumHeight(32);
    downloadBtnTitle = named(new QLabel(searchItemDownloadBtn), "downloadBtnTitle");
    downloadBtnTitle->setAlignment(Qt::AlignCenter);
    // Starts without a picture; the row's setDownloadArrow puts the up or down arrow in. Here the
    // text comes first and the picture after it, the reverse of the other two buttons.
    downloadBtnIcon = pictureLabel(searchItemDownloadBtn, "downloadBtnIcon", 20, QString());
    searchItemDownloadBtn->layout()->addWidget(downloadBtnTitle);
    searchItemDownloadBtn->layout()->addWidget(downloadBtnIcon);
    buttons->addWidget(searchItemDownloadBtn);

    // Alternative to the two buttons before it: showQuickBtn in the row shows either those two or
    // this one. Until that is called nothing here hides any of them.
    imageDownloadBtn = buttonWithInside("imageDownloadBtn", 0);
    imageDownloadBtn->setMinimumSize(77, 32);
    imageDownloadBtn->setMaximumHeight(32);
    imgBtnIcon = pictureLabel(imageDownloadBtn, "imgBtnIcon", 16, QString());
    imgBtnText = named(new QLabel(imageDownloadBtn), "imgBtnText");
    imgBtnText->setFixedHeight(16);
    OutsideText::keepPlain(imgBtnText);
    imageDownloadBtn->layout()->addWidget(imgBtnIcon);
    imageDownloadBtn->layout()->addWidget(imgBtnText);
    buttons->addWidget(imageDownloadBtn);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonsRow->addWidget(downloadedData);
    info->addWidget(widget_3);
    pageLayout->addWidget(widget_5);
    stackedWidget->addWidget(page);

    // Compact page for batch mode. It has no layout: both labels sit at fixed coordinates and stay
    // 450 pixels wide however wide the row gets.
    page_2 = named(new QWidget, "page_2");
    searchItemTitle_2 = named(new StdLabel(page_2), "searchItemTitle_2");
    searchItemTitle_2->setGeometry(0, 13, 450, 20);
    searchItemTitle_2->setCursor(Qt::PointingHandCursor);
    searchItemTitle_2->setStyleSheet(QStringLiteral("color: #000000;\nfont-size: 14px;\n\n"));
    OutsideText::keepPlain(searchItemTitle_2);
    searchItemTitle_2->setText(QStringLiteral("title"));
    searchViewsLabel_2 = named(new QLabel(page_2), "searchViewsLabel_2");
    searchViewsLabel_2->setGeometry(0, 43, 450, 32);
    searchViewsLabel_2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    searchViewsLabel_2->setStyleSheet(QStringLiteral("color: rgba(156, 156, 156, 1);\nfont-size: 12px;\n"));
    OutsideText::keepPlain(searchViewsLabel_2);
    searchViewsLabel_2->setText(QStringLiteral("104M views - 2 years ago"));
    stackedWidget->addWidget(page_2);
    // The order of the two addWidget calls fixes the indexes, and the row's resizeItem selects by
    // number: 0 is the full page, 1 the compact one.
    stackedWidget->setCurrentIndex(0);
    mainLayout->addWidget(stackedWidget);
    rows->addWidget(mainBlock);

    // Must stay without a layout here, because the row installs its own when it builds the detail
    // form into this container.
    detailBlockWd = named(new QWidget(form), "detailBlockWd");
    rows->addWidget(detailBlockWd);

    // Comes last because it writes into labels that have to exist already.
    retranslateUi(form);
}

void SearchInsListItemWd::retranslateUi(QWidget *)
{
    downloadBtnTitle->setText(QCoreApplication::translate("SearchInsListItemWd", "Download"));
}

// Stacks three blocks: quality choice with folder and download button, player, and ad. Nothing is
// hidden here; the row hides all three right after the build and shows them as its state requires.
void SearchInsItemDetailInfoWd::setupUi(QWidget *form)
{
    form->setObjectName(QStringLiteral("SearchInsItemDetailInfoWd"));
    QVBoxLayout *blocks = bareLayout<QVBoxLayout>(form);

    detailBlock = named(new QFrame(form), "detailBlock");
    // Starting height only; the row's resizeItem replaces it with one that follows the number of
    // quality lines.
    detailBlock->setFixedHeight(357);
    QVBoxLayout *detail = bareLayout<QVBoxLayout>(detailBlock);
    label_9 = named(new QLabel(detailBlock), "label_9");
    label_9->setFixedHeight(1);
    label_9->setStyleSheet(QStringLiteral("height: 1px;\nbackground: #E1E1E1;\nmargin: 0 44px;"));
    detail->addWidget(label_9);
    deatailInfoConWd = named(new QWidget(detailBlock), "deatailInfoConWd");
    QHBoxLayout *indent = bareLayout<QHBoxLayout>(deatailInfoConWd);
    indent->addItem(new QSpacerItem(30, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    widget_12 = named(new QWidget(deatailInfoConWd), "widget_12");
    QVBoxLayout *stack = bareLayout<QVBoxLayout>(widget_12, 6);
    qualityWd = named(new QWidget(widget_12), "qualityWd");
    qualityWd->setMinimumHeight(30);
    // The layout is left empty and its pointer dropped on purpose: setDownloadInfo in the row
    // fetches it through qualityWd->layout() and adds the list of qualities.
    bareLayout<QHBoxLayout>(qualityWd, 6);
    stack->addWidget(qualityWd);
    widget_16 = named(new QWidget(widget_12), "widget_16");
    widget_16->setMaximumHeight(20);
    QHBoxLayout *folder = bareLayout<QHBoxLayout>(widget_16, 6);
    searchItemPathLabel = named(new QLabel(widget_16), "searchItemPathLabel");
    searchItemPathLabel->setMinimumHeight(16);
    searchItemPathLabel->setStyleSheet(QStringLiteral("font-size: 12px;\n\n\ncolor: #9C9C9C;"));
    searchItemPathLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    OutsideText::keepPlain(searchItemPathLabel);
    folder->addWidget(searchItemPathLabel);
    searchItemChangeBtn = named(new QPushButton(widget_16), "searchItemChangeBtn");
    searchItemChangeBtn->setCursor(Qt::PointingHandCursor);
    folder->addWidget(searchItemChangeBtn);
    folder->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    stack->addWidget(widget_16);
    widget_14 = named(new QWidget(widget_12), "widget_14");
    widget_14->setMaximumHeight(40);
    QHBoxLayout *downloadRow = bareLayout<QHBoxLayout>(widget_14);
    searchItemQualityDownloadBtn = named(new ButtonV2(widget_14), "searchItemQualityDownloadBtn");
    searchItemQualityDownloadBtn->setFixedSize(148, 32);
    searchItemQualityDownloadBtn->setCursor(Qt::PointingHandCursor);
    auto *inside = new QHBoxLayout(searchItemQualityDownloadBtn);
    inside->setContentsMargins(12, 0, 12, 0);
    inside->setSpacing(8);
    // Mind the names: mp3BtnTitle_2 holds the picture and mp3BtnIcon_2 the text. The row relies on
    // this when it sets the arrow and the translated word.
    mp3BtnTitle_2 = pictureLabel(searchItemQualityDownloadBtn, "mp3BtnTitle_2", 16, QString());
    mp3BtnIcon_2 = named(new QLabel(searchItemQualityDownloadBtn), "mp3BtnIcon_2");
    inside->addWidget(mp3BtnTitle_2);
    inside->addWidget(mp3BtnIcon_2);
    downloadRow->addWidget(searchItemQualityDownloadBtn);
    downloadRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    stack->addWidget(widget_14);
    // Takes up whatever height is left, so the lines above stay at the top when the block grows.
    stack->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    indent->addWidget(widget_12);
    indent->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    detail->addWidget(deatailInfoConWd);
    blocks->addWidget(detailBlock);

    moviePlayerBlock = named(new QFrame(form), "moviePlayerBlock");
    moviePlayerBlock->setFixedSize(737, 284);
    auto *player = new QHBoxLayout(moviePlayerBlock);
    player->setSpacing(0);
    // With these margins a web view put in here gets 737 - 49 = 688 by 284 - 12 = 272 pixels.
    player->setContentsMargins(49, 0, 0, 12);
    blocks->addWidget(moviePlayerBlock);

    adBlock = named(new QFrame(form), "adBlock");
    QVBoxLayout *ad = bareLayout<QVBoxLayout>(adBlock);
    adPic = named(new QLabel(adBlock), "adPic");
    ad->addWidget(adPic);
    blocks->addWidget(adBlock);

    retranslateUi(form);
}

void SearchInsItemDetailInfoWd::retranslateUi(QWidget *)
{
    // The trailing blank belongs to the translation key. The row looks up the same key on a
    // language change, so both places must spell it alike.
    searchItemChangeBtn->setText(QCoreApplication::translate("SearchInsItemDetailInfoWd", "Change "));
    mp3BtnIcon_2->setText(QCoreApplication::translate("SearchInsItemDetailInfoWd", "Download"));
}

} // namespace Ui
