#pragma once

#include "widgets/BaseDialog.h"

namespace Ui {
class StdMessageBox;
}

// The small modal yes/no confirmation: a question icon, a message, a confirm
// button and a Cancel button in a frameless box (592 x 236 with its shadow)
// with rounded corners, draggable by any point. exec() is accepted by the
// confirm button and rejected by Cancel and the close button; Escape, Return
// and Enter do not close it. GUI thread.
class StdMessageBox : public BaseDialog
{
    Q_OBJECT
public:
    explicit StdMessageBox(QWidget *parent = nullptr);
    ~StdMessageBox() override;

    using BaseDialog::show;
    // Asks `message` (plain or rich text) modally; true only when the confirm
    // button was pressed.
    static bool show(const QString &message, const QString &confirmText, const QString &cancelText,
                     QWidget *parent);

    void setMsgText(QString text);
    void setDeleteBtnText(QString text);
    void setCancelBtnText(QString text);

private:
    Ui::StdMessageBox *ui;
};
