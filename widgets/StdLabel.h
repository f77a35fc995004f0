#pragma once

#include <QLabel>

// A label that reports left clicks (on release).
class StdLabel : public QLabel
{
    Q_OBJECT

public:
    explicit StdLabel(QWidget *parent = nullptr);

signals:
    void sClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
