#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

// A dark rounded hint with a triangle pointer on one side, around a centred
// label. Its owner arms it with setShowState(true) and shows it; it closes
// itself 3000 ms later or at the first click, and a click keeps it hidden
// until it is armed again. GUI thread.
class ArrowWidget : public QWidget
{
    Q_OBJECT
public:
    enum Derection { left = 0, right = 1, top = 2, bottom = 3 };

    explicit ArrowWidget(QWidget *parent = nullptr);

    void setStartPos(int startPos);
    void setTriangleInfo(int width, int height);
    void setRadius(int radius);
    void setDerection(ArrowWidget::Derection direction);
    void setText(QString text);
    QString text() const;
    void setTextStyle(QString styleSheet);
    // Margins around the label inside the painted body. Hides QWidget's.
    void setContentsMargins(int left, int top, int right, int bottom);
    // Arming allows showing and forgets an earlier click.
    void setShowState(bool armed);

public slots:
    void setVisible(bool visible) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_closedByClick = false;
    bool m_armed = false;
    int m_startPos = 50;
    int m_triangleWidth = 15;
    int m_triangleHeight = 10;
    int m_radius = 15;
    Derection m_direction = top;
    QLabel *m_label = nullptr;
    QHBoxLayout *m_layout = nullptr;
};
