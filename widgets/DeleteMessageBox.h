#pragma once

#include <QDialog>

namespace Ui {
class DeleteMessageBox;
}

// Asks to confirm a deletion ("Delete" / "Cancel") with a white panel in the
// middle of a transparent modal box laid over the whole main window (22
// pixels taller than it). Without a main window the box keeps the panel's
// own size, centred on its parent or on the primary screen.
//
// Blocking use: show() returns true only for "Delete". Non-blocking use:
// create one, connect sClicked() and show it; sClicked comes after the
// dialog's result is set. GUI thread.
class DeleteMessageBox : public QDialog
{
    Q_OBJECT
public:
    DeleteMessageBox(const QString &text, QWidget *parent);
    ~DeleteMessageBox() override;

    using QDialog::show;
    // Asks `text` modally over the main window; true only for "Delete". The
    // box is freed before this returns.
    static bool show(const QString &text, QWidget *parent);

signals:
    void sClicked(bool ok);

private:
    Ui::DeleteMessageBox *ui;
};
