#pragma once

#include "widgets/BaseDialog.h"

#include <QPoint>
#include <QRect>

namespace Ui {
class PasteTips;
}

// A small tip on how to paste a link. It closes when it loses the focus or
// through its buttons, and follows the interface language while open. GUI
// thread.
class PasteTips : public BaseDialog
{
    Q_OBJECT
public:
    explicit PasteTips(QWidget *parent = nullptr);
    ~PasteTips() override;

    // Keeps the top-left corner of the help button's rectangle (global
    // coordinates) in the tip's own coordinates.
    void setHelpBtnRect(QRect rect);
    QPoint helpBtnPos() const { return m_helpBtnPos; }

public slots:
    void onCloseClicked();
    void onGotItClicked();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Ui::PasteTips *ui;
    QPoint m_helpBtnPos;
};
