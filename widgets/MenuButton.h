#pragma once

#include <QPixmap>
#include <QPushButton>

namespace Ui {
class MenuButton;
}

// One entry of the download client's left navigation: a checkable,
// auto-exclusive button with an icon at the left, a title, a count badge
// (kept hidden) and a tail icon shown while the entry is checked. Checked
// entries are blue with a white title; hovering an unchecked one tints it.
class MenuButton : public QPushButton
{
    Q_OBJECT

public:
    explicit MenuButton(QWidget *parent = nullptr);
    ~MenuButton() override;

    void setTitle(QString title);
    void setIcon(QPixmap normal, QPixmap checked);
    void setTailIcon(QPixmap pixmap);
    void setNumberPosition(QRect rect);
    // Fills and sizes the badge ("99+" above 99); the badge stays hidden.
    void showNumber(unsigned int count);

public slots:
    void onToggled(bool checked);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showUncheckedLook();

    Ui::MenuButton *ui;
    QPixmap m_normalIcon;
    QPixmap m_checkedIcon;
};
