#pragma once

#include <QWidget>

// The paste tile "Click to paste URL(s)". Any mouse press on it asks the
// main window, through the local-message channel, to open the paste-link
// dialog with the clipboard's links. GUI thread.
class ParseUrlGuid : public QWidget
{
    Q_OBJECT
public:
    explicit ParseUrlGuid(QWidget *parent = nullptr);

signals:
    void sClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
