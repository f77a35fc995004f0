#pragma once

// Watches a widget for the success toasts it shows as their parent: notes
// each toast's text, where it stands and whether it runs modally, then fires
// its close timer at once, so a modal toast ends without its 2500 ms.

#include "widgets/AutoCloseMessageBox.h"

#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class SuccessToastWatch : public QObject
{
public:
    struct Toast
    {
        QString text;
        // The toast's own rectangle: its position with the width its
        // placement assumes.
        QRect placed;
        bool modal = false;
    };

    explicit SuccessToastWatch(QWidget *parent)
        : m_parent(parent)
    {
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            if (!m_parent)
                return;
            for (AutoCloseMessageBox *toast : m_parent->findChildren<AutoCloseMessageBox *>()) {
                if (!toast->isVisible() || toast->property("watched").toBool())
                    continue;
                toast->setProperty("watched", true);
                const QString text = toast->findChild<QLabel *>(QStringLiteral("msgText"))->text();
                const int width = toast->setMsgText(text);
                toasts.append({text, QRect(toast->pos(), QSize(width, toast->height())), toast->isModal()});
                toast->findChild<QTimer *>(QStringLiteral("closeTimer"))->start(0);
            }
        });
        m_timer.start(5);
    }

    QStringList texts() const
    {
        QStringList all;
        for (const Toast &toast : toasts)
            all << toast.text;
        return all;
    }

    QList<Toast> toasts;

private:
    QPointer<QWidget> m_parent;
    QTimer m_timer;
};
