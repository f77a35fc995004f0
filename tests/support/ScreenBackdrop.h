#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <memory>

// A frameless window over the whole primary screen in kScreenBackdrop, for
// tests that look at what an X server shows: not black, so that black on
// the screen is black a window drew. Shown; the caller waits for it to be
// exposed.
inline const QColor kScreenBackdrop(200, 120, 40);

inline std::unique_ptr<QWidget> showScreenBackdrop()
{
    auto backdrop = std::make_unique<QWidget>();
    backdrop->setWindowFlags(Qt::FramelessWindowHint);
    backdrop->setAutoFillBackground(true);
    QPalette palette = backdrop->palette();
    palette.setColor(QPalette::Window, kScreenBackdrop);
    backdrop->setPalette(palette);
    backdrop->setGeometry(QGuiApplication::primaryScreen()->geometry());
    backdrop->show();
    return backdrop;
}
