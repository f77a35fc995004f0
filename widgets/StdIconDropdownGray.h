#pragma once

#include <QComboBox>
#include <QPixmap>

class QHBoxLayout;
class QLabel;

// A light grey drop-down with a fixed look (the list's top margin follows
// the height) whose arrow points up while the list is open. It paints the
// closed box without the item's icon and ignores the mouse wheel.
class StdIconDropdownGray : public QComboBox
{
    Q_OBJECT

public:
    explicit StdIconDropdownGray(QWidget *parent = nullptr);

    void setIcon(QPixmap pixmap);
    void setTailIcon(QPixmap pixmap);
    void showPopup() override;
    void hidePopup() override;

public slots:
    // Puts the default sheet in front of the given sheet unless the given
    // sheet already holds it. Hides QWidget::setStyleSheet.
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
    QPixmap m_closedArrow;
    QPixmap m_openArrow;
    // The default sheet last applied, taken out when the height changes.
    QString m_appliedDefault;
};
