#pragma once

#include <QDialog>
#include <QRect>

namespace Ui {
class AutoCloseFailedBox;
}

// The red failure toast: like the success toast, always closing after
// 2500 ms. `isOpen` tells whether a failure toast is up. It carries the
// property m_bNoUseMaskLayer, so it never dims the main window. GUI thread.
class AutoCloseFailedBox : public QDialog
{
    Q_OBJECT
public:
    explicit AutoCloseFailedBox(QWidget *parent = nullptr);
    ~AutoCloseFailedBox() override;

    using QDialog::show;
    // Shows `text` centred over `area` (normally global coordinates). With
    // `modal` the call returns once the toast closed itself (it runs through
    // ModalAnswer, so a test may close it at once). The toast is freed once
    // it closed (and with its parent before that).
    static void show(const QString &text, QRect area, QWidget *parent, bool modal = false);

    // Sets the text; returns the text's width + 68.
    int setMsgText(QString text);
    // Kept for callers that treat every box alike; they do nothing.
    void setCancelBtnText(QString text);
    void setDeleteBtnText(QString text);

    // True from a failure toast's construction until its close timer fires
    // (or it is destroyed before that).
    static bool isOpen;

private:
    Ui::AutoCloseFailedBox *ui;
    bool m_closeTimerPending = true;
};
