#include "widgets/ModalAnswer.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {
// Waits for one modal window to hide or go, then asks again.
class ModalCloseWatch : public QObject
{
public:
    ModalCloseWatch(QWidget *modal, QObject *context, std::function<void()> work)
        : QObject(modal)
        , m_context(context)
        , m_work(std::move(work))
    {
        modal->installEventFilter(this);
    }
    ~ModalCloseWatch() override { retry(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide) {
            watched->removeEventFilter(this);
            retry();
            deleteLater();
        }
        return false;
    }

private:
    // Once: the hide and the window's end may both come.
    void retry()
    {
        if (!m_work)
            return;
        std::function<void()> work = std::move(m_work);
        m_work = nullptr;
        if (!QCoreApplication::instance())
            return;
        // After the window's own loop has returned.
        QPointer<QObject> context = m_context;
        QTimer::singleShot(0, QCoreApplication::instance(), [context, work]() {
            if (context)
                ModalAnswer::whenNoModalOpen(context, work);
        });
    }

    QPointer<QObject> m_context;
    std::function<void()> m_work;
};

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

void ModalAnswer::whenNoModalOpen(QObject *context, std::function<void()> work)
{
    if (!context || !work)
        return;
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal) {
        work();
        return;
    }
    new ModalCloseWatch(modal, context, std::move(work));
}
