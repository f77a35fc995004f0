#pragma once

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QString;
class QWidget;

// The frame both rows of the batch selection page share (661 x 78): the
// check box, the thumbnail with an empty transparent overlay (widget_7, over
// its right edge) for the row's own badge, and the title above the view
// line, followed by a gap. Every widget carries its object name; the row
// adds its overlay content and sets its translated texts itself.
struct BatchRowForm
{
    // Builds the frame into `form`, whose object name becomes `formName`.
    void setupUi(QWidget *form, const QString &formName);

    // The width the title and the view line may take in a row of
    // `rowWidth` pixels: the row less its margins, check box, thumbnail,
    // spacings and the gap.
    static int textWidth(int rowWidth);

    QFrame *downloadItem = nullptr;
    QPushButton *batchItemCheckbox = nullptr;
    QLabel *batchItemSnapshot = nullptr;
    QWidget *widget_7 = nullptr;
    QWidget *widget_5 = nullptr;
    QLabel *batchItemTitle = nullptr;
    QLabel *batchItemViews = nullptr;
};
