#pragma once

#include <QPixmap>
#include <QPushButton>

// A push button that swaps among four icons: normal, checked, hover and
// checked-hover. Nothing shows before the first enter, leave or toggle.
class StdIconHoverButton : public QPushButton
{
    Q_OBJECT

public:
    explicit StdIconHoverButton(QWidget *parent = nullptr);

    // Each stores its image only.
    void setNormalIcon(QPixmap pixmap);
    void setCheckedIcon(QPixmap pixmap);
    void setIconHover(QPixmap pixmap);
    void setCheckedIconHover(QPixmap pixmap);

public slots:
    void onToggled(bool bToggled);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool showsChecked() const;
    void showHoverIcon();

    QPixmap m_normalIcon;
    QPixmap m_checkedIcon;
    QPixmap m_hoverIcon;
    QPixmap m_checkedHoverIcon;
};
