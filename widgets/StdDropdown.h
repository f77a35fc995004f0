#pragma once

#include <QComboBox>
#include <QPixmap>

class QHBoxLayout;
class QLabel;

// A grey drop-down whose whole look (arrow area, list margins, rows, font,
// corner radius) scales with its height. The arrow points up while the list
// is open.
class StdDropdown : public QComboBox
{
    Q_OBJECT

public:
    explicit StdDropdown(QWidget *parent = nullptr);

    using QComboBox::addItem;
    // Appends an item without icon, then re-applies the style sheet.
    void addItem(const QString &text, const QVariant &userData = QVariant());
    void setIcon(QPixmap pixmap);
    void setTailIcon(QPixmap pixmap);
    void hidePopup() override;

public slots:
    // Composes the default sheet, the given sheet and the font and radius
    // rules of the current height. Hides QWidget::setStyleSheet.
    void setStyleSheet(const QString &styleSheet);
    void onToggled(bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_baseHeight = 30;
    QHBoxLayout *m_layout = nullptr;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_tailLabel = nullptr;
    bool m_popupOpen = false;
    QPixmap m_closedArrow;
    QPixmap m_openArrow;
    // The generated rules last applied, taken out when the height changes.
    QString m_appliedDefault;
    QString m_appliedFont;
    QString m_appliedRadius;
};
