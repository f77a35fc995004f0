#pragma once

#include <QComboBox>
#include <QPixmap>

class QHBoxLayout;
class QLabel;

// The drop-down of the format, quality and language choices. It has no look
// of its own (its owners style it), shows a tail image given by the owner,
// paints the closed box without the item's icon and ignores the mouse wheel.
class StdIconDropdown : public QComboBox
{
    Q_OBJECT

public:
    explicit StdIconDropdown(QWidget *parent = nullptr);

    void setIcon(QPixmap pixmap);
    // Shows the image in the tail label and keeps it as the closed arrow.
    void setTailIcon(QPixmap pixmap);
    // The room the open list keeps below its rows, beyond what they need
    // (one row's height unless set); 0 makes the list as tall as its rows.
    void setPopupExtraHeight(int pixels);
    void showPopup() override;
    void hidePopup() override;

public slots:
    // Applies the sheet as it is. Hides QWidget::setStyleSheet.
    void setStyleSheet(const QString &styleSheet);
    void onToggled(bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int m_baseHeight = 30;
    QHBoxLayout *m_layout = nullptr;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_tailLabel = nullptr;
    bool m_popupOpen = false;
    int m_popupExtra = 28;
    QPixmap m_closedArrow;
    QPixmap m_openArrow;
};
