#pragma once

// The two forms of the post result row, built in code: the main form
// (translation context "SearchInsListItemWd") and the detail form that the
// row builds into its empty detail container on first need (context
// "SearchInsItemDetailInfoWd"). Every widget carries its object name.

class ButtonV2;
class StdLabel;
class QFrame;
class QLabel;
class QPushButton;
class QSpacerItem;
class QStackedWidget;
class QWidget;

namespace Ui {

class SearchInsListItemWd
{
public:
    void setupUi(QWidget *form);
    void retranslateUi(QWidget *form);

    QFrame *mainBlock;
    QWidget *headConWd;
    QPushButton *batchItemCheckbox;
    QLabel *searchItemIndex;
    QSpacerItem *indexSpacer;
    QLabel *searchItemSnapshot;
    QPushButton *searchItemPlayBtn;
    QWidget *widget_7;
    QWidget *searchItemTypeWd;
    QLabel *searchItemTypeIcon;
    QStackedWidget *stackedWidget;
    QWidget *page;
    QWidget *widget_5;
    QWidget *widget_4;
    StdLabel *searchItemTitle;
    QLabel *searchViewsLabel;
    QWidget *widget_3;
    QWidget *downloadedData;
    ButtonV2 *searchItemQuickDownloadBtn;
    QLabel *mp3BtnIcon;
    QLabel *mp3BtnText;
    ButtonV2 *searchItemDownloadBtn;
    QLabel *downloadBtnTitle;
    QLabel *downloadBtnIcon;
    ButtonV2 *imageDownloadBtn;
    QLabel *imgBtnIcon;
    QLabel *imgBtnText;
    QWidget *page_2;
    StdLabel *searchItemTitle_2;
    QLabel *searchViewsLabel_2;
    QWidget *detailBlockWd;
};

class SearchInsItemDetailInfoWd
{
public:
    void setupUi(QWidget *form);
    void retranslateUi(QWidget *form);

    QFrame *detailBlock;
    QLabel *label_9;
    QWidget *deatailInfoConWd;
    QWidget *widget_12;
    QWidget *qualityWd;
    QWidget *widget_16;
    QLabel *searchItemPathLabel;
    QPushButton *searchItemChangeBtn;
    QWidget *widget_14;
    ButtonV2 *searchItemQualityDownloadBtn;
    QLabel *mp3BtnTitle_2;
    QLabel *mp3BtnIcon_2;
    QFrame *moviePlayerBlock;
    QFrame *adBlock;
    QLabel *adPic;
};

} // namespace Ui
