#pragma once

#include <QString>

#include <functional>

class QDialog;
class QObject;

// Runs the application's modal questions. Every question box that blocks
// until it is answered goes through exec() here instead of QDialog::exec(),
// so that a test can answer it without a user: an answerer installed with
// setAnswerer() is called with each such dialog as soon as its modal loop
// runs, and answers it the way a user would (usually by clicking one of its
// buttons with pressButton()). Without an answerer the user answers.
// GUI thread.
class ModalAnswer
{
public:
    using Answerer = std::function<void(QDialog *)>;

    // Runs `dialog` modally and returns its result, as QDialog::exec() does.
    static int exec(QDialog *dialog);

    // Test seam: the answerer for every dialog run through exec() from now
    // on; an empty function gives the questions back to the user.
    static void setAnswerer(Answerer answerer);

    // Clicks the dialog's push button of that object name; false when the
    // dialog has none.
    static bool pressButton(QDialog *dialog, const QString &objectName);

    // Runs `work` once no modal window holds the input: at once when none is
    // open, otherwise after the last one open has closed (windows opened
    // meanwhile are waited for too). A window opened over a modal one it is
    // no child of would lie beneath it or take no input. Nothing runs when
    // `context` is gone by then.
    static void whenNoModalOpen(QObject *context, std::function<void()> work);
};
