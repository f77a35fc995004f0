#pragma once

#include <QDialog>

namespace Ui {
class NoValidUrlDetected;
}

// A frameless picture pop-up saying that no valid link was found; it closes
// as soon as it loses the focus. GUI thread.
class NoValidUrlDetected : public QDialog
{
    Q_OBJECT
public:
    explicit NoValidUrlDetected(QWidget *parent = nullptr);
    ~NoValidUrlDetected() override;

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    Ui::NoValidUrlDetected *ui;
};
