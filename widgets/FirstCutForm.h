#pragma once

#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// Builds the plain form of a dialog whose real form is still to come: a
// fixed-size content frame with a column of labels, fields and links. The
// form's widgets are children of the frame. GUI thread.
class FirstCutForm
{
public:
    FirstCutForm(QFrame *frame, int width, int height);

    QLabel *addLabel(const QString &objectName, const QString &text);
    QLineEdit *addLineEdit(const QString &objectName, const QString &placeholder);
    // A flat text button.
    QPushButton *addLink(const QString &objectName, const QString &text);
    void addWidget(QWidget *widget);

private:
    QFrame *m_frame;
    QVBoxLayout *m_layout;
};
