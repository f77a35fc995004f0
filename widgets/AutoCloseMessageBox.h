#pragma once

#include <QDialog>
#include <QFont>
#include <QRect>

namespace Ui {
class AutoCloseMessageBox;
}

// The green success toast: an icon and one line of text in a frameless,
// translucent dialog placed over the area of the widget that acted. It closes
// itself after its delay (2500 ms by default); one shown by show() is freed
// once it closed, or with its parent before that.
// It carries the property m_bNoUseMaskLayer, so it never dims the main
// window. GUI thread.
class AutoCloseMessageBox : public QDialog
{
    Q_OBJECT
public:
    // Arms the close timer: `msec` milliseconds, or 2500 when it is 0.
    explicit AutoCloseMessageBox(QWidget *parent = nullptr, int msec = 0);
    ~AutoCloseMessageBox() override;

    using QDialog::show;
    // Shows `text` over `area` (normally global coordinates): centred, or at
    // the area's left with `leftAlign`, vertically centred. A non-zero
    // `elideWidth` first shortens the text in the middle to that many
    // pixels. With `modal` the call returns once the toast closed itself (it
    // runs through ModalAnswer, so a test may close it at once).
    static void show(const QString &text, QRect area, QWidget *parent, int elideWidth = 0, int msec = 0,
                     bool leftAlign = false, bool modal = false);

    // Sets the text; returns the width placement assumes for the toast (the
    // text's width + 68).
    int setMsgText(QString text);
    // The font of the toast's text, for callers that measure or elide first.
    static QFont textFont();
    // Kept for callers that treat every box alike; they do nothing.
    void setCancelBtnText(QString text);
    void setDeleteBtnText(QString text);

private:
    Ui::AutoCloseMessageBox *ui;
};
