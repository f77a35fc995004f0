#pragma once

#include <QPixmap>
#include <QPushButton>

namespace Ui {
class MenuSubButton;
}

// A plainer navigation entry with the parts of MenuButton (icon, title,
// count badge, tail icon) and no style of its own. Its badge shows whenever
// the count is not 0.
class MenuSubButton : public QPushButton
{
    Q_OBJECT

public:
    explicit MenuSubButton(QWidget *parent = nullptr);
    ~MenuSubButton() override;

    void setTitle(QString title);
    void setIcon(QPixmap normal, QPixmap checked);
    void setTailIcon(QPixmap pixmap);
    void setNumberPosition(QRect rect);
    void showNumber(unsigned int count);

public slots:
    void onToggled(bool checked);

private:
    Ui::MenuSubButton *ui;
    QPixmap m_normalIcon;
    QPixmap m_checkedIcon;
};
