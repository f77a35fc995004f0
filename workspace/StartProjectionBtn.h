#pragma once

#include <QWidget>

class QPushButton;

namespace Ui {
class StartProjectionBtn;
}

// One card of the start page: an icon, a title, a description and a button.
// The whole card is clickable (a left release anywhere outside the button, or
// the button itself, emits sClicked once). The card glows blue while the
// pointer is over it and the button carries its own glow, lowered while it is
// pressed. GUI thread.
class StartProjectionBtn : public QWidget
{
    Q_OBJECT
public:
    explicit StartProjectionBtn(QWidget *parent = nullptr);
    ~StartProjectionBtn() override;

    void setTitle(const QString &title, const QString &content);
    // The icon is a border image of the icon label, scaled to its 108 x 108.
    void setIco(const QString &path);
    QPushButton *getButton();

signals:
    void sClicked();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::StartProjectionBtn *ui;
    // A press on the button already took the card's glow away; the next leave
    // only clears this mark.
    bool m_pressed = false;
};
