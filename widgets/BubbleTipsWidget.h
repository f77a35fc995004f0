#pragma once

#include <QColor>
#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;

// A small dark tool window attached to a target widget. A hover bubble shows
// on one side of the target while the mouse is over the target and hides
// when it leaves (or moves onto the bubble); a bubble with a close button
// stays until the button hides it. Deleted when closed. GUI thread.
class BubbleTipsWidget : public QWidget
{
    Q_OBJECT
public:
    // Where the bubble sits relative to its target.
    enum ENDIRECT { DIRECT_RIGHT = 1, DIRECT_BOTTOM = 2, DIRECT_LEFT = 3, DIRECT_TOP = 4 };

    explicit BubbleTipsWidget(QWidget *parent = nullptr, bool closeButton = false);
    // With `okButton`, an OK button under (or beside) the text hides the
    // bubble and emits sOkClick(). The integer is unused.
    BubbleTipsWidget(bool okButton, QWidget *parent, int, bool vertical);

    // The widget the bubble follows; the bubble watches its hover events.
    void setObjectTip(QWidget *target);
    // Side of the target, and the pointer's place along the bubble's side as
    // a fraction of its width (below, above) or height (right, left).
    void setDirect(ENDIRECT direction, double ratio);
    void setBackColor(int r, int g, int b, int a);
    void setContent(const QString &text, QColor color);
    void setContent(const QString &text, const QString &styleSheet);
    void setContentFont(QFont font);
    void setAlignment(Qt::Alignment alignment);
    void setFixWidth(int width);
    void setOkButton(const QString &text, const QString &styleSheet, QSize size);
    void setLeftTopMargin(int left, int top, int right);
    // Shows the bubble beside its target; nothing without a target.
    void getShowMove();
    // Gives `button` the bubble's close look at `size` and adds it to
    // `layout` (once).
    void setBubbleButtonStyle(QPushButton *button, QHBoxLayout *layout, QSize size);

    // Whether hovering the target may show the bubble (its owner clears it
    // while the target is disabled, say).
    bool allowShow = true;

signals:
    void sTipResult();
    void sOkClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void initWindow();

    bool m_closeButtonMode = false;
    bool m_okButtonMode = false;
    QColor m_background = QColor(92, 92, 92);
    ENDIRECT m_direction = DIRECT_TOP;
    int m_radius = 4;
    // The room around the painted body for its pointer: none without a
    // compositing manager (WindowShadow), where the tip is its body alone.
    int m_inset = 10;
    double m_ratio = 0.75;
    int m_leftMargin = 8;
    int m_topMargin = 4;
    QLabel *m_content = nullptr;
    QWidget *m_target = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_okButton = nullptr;
    QBoxLayout *m_layout = nullptr;
};
