#pragma once

#include <QComboBox>
#include <QPixmap>

class QHBoxLayout;
class QLabel;

// The white, rounded drop-down with an optional small icon at the left and
// an arrow at the right that points up while the list is open. Its list is a
// frameless pop-up of 28-pixel rows showing item icons at the right. The
// mouse wheel never changes the selection.
class IconDropdown : public QComboBox
{
    Q_OBJECT

public:
    explicit IconDropdown(QWidget *parent = nullptr);

    using QComboBox::addItem;
    // Re-applies the style sheet, then appends an item without icon.
    void addItem(const QString &text, const QVariant &userData = QVariant());
    void setIcon(QPixmap pixmap);
    void setTailIcon(QPixmap pixmap);
    void showPopup() override;
    void hidePopup() override;

public slots:
    // Puts the base sheet (sized from the box's height) in front of the
    // given sheet unless the given sheet already holds it. Hides
    // QWidget::setStyleSheet, so forms styling the box keep the base sheet.
    void setStyleSheet(const QString &styleSheet);
    void onToggled(bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int m_height = 30;
    QHBoxLayout *m_layout = nullptr;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_arrowLabel = nullptr;
    QPixmap m_downPixmap;
    bool m_listOpen = false;
    QPixmap m_upPixmap;
    // The base sheet last applied, taken out when the height changes.
    QString m_appliedBase;
};
