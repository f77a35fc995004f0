/*
 * Stacks labels, fields and links from top to bottom in a fixed-size frame. The constructor ends
 * the layout with a stretch, and the methods that create a widget pass it to addWidget(), which
 * keeps that stretch last so the column stays at the top.
 */
#include "widgets/FirstCutForm.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FirstCutForm::FirstCutForm(QFrame *frame, int width, int height)
    : m_frame(frame)
    , m_layout(new QVBoxLayout(frame))
{
    frame->setFixedSize(width, height);
    m_layout->setContentsMargins(24, 16, 24, 16);
    m_layout->setSpacing(12);
    // Must be in place before the first addWidget(), which takes the last item to be this stretch.
    m_layout->addStretch();
}

QLabel *FirstCutForm::addLabel(const QString &objectName, const QString &text)
{
    auto *label = new QLabel(text, m_frame);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    addWidget(label);
    return label;
}

QLineEdit *FirstCutForm::addLineEdit(const QString &objectName, const QString &placeholder)
{
    auto *edit = new QLineEdit(m_frame);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    edit->setMinimumHeight(32);
    addWidget(edit);
    return edit;
}

QPushButton *FirstCutForm::addLink(const QString &objectName, const QString &text)
{
    auto *button = new QPushButton(text, m_frame);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: #53AAFF; }"));
    addWidget(button);
    return button;
}

// With two widgets and the stretch, count() is 3, so the new widget goes in at index 2.
void FirstCutForm::addWidget(QWidget *widget)
{
    // Above the closing stretch.
    m_layout->insertWidget(m_layout->count() - 1, widget);
}
