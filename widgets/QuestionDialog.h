#pragma once

#include <QDialog>

namespace Ui {
class QuestionDialog;
}

// A frameless Yes / No question with an icon (a question mark, or a tick
// after setIconOk()) on a white card with a soft shadow. The caller runs it
// with exec(): Yes accepts, No rejects. GUI thread.
class QuestionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit QuestionDialog(QWidget *parent = nullptr);
    ~QuestionDialog() override;

    void setContent(const QString &text);
    void setIconOk();

private:
    void setIcon(const QString &path);

    Ui::QuestionDialog *ui;
};
