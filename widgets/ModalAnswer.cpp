#include "widgets/ModalAnswer.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {
ModalAnswer::Answerer &answerer()
{
    static ModalAnswer::Answerer instance;
    return instance;
}
} // namespace

int ModalAnswer::exec(QDialog *dialog)
{
    if (answerer()) {
        // The zero-delay timer fires inside the dialog's own loop, once it
        // is shown and modal; it goes with the dialog if that is freed first.
        QPointer<QDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [guard]() {
            if (guard && guard->isVisible() && answerer())
                answerer()(guard.data());
        });
    }
    return dialog->exec();
}

void ModalAnswer::setAnswerer(Answerer answerer_)
{
    answerer() = std::move(answerer_);
}

bool ModalAnswer::pressButton(QDialog *dialog, const QString &objectName)
{
    auto *button = dialog->findChild<QPushButton *>(objectName);
    if (!button)
        return false;
    button->click();
    return true;
}
