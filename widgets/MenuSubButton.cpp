/*
 * Fills and places the entry's labels through MenuButtonParts and swaps the icon and the tail on
 * toggled, a signal that only a checkable button emits. Positions are worked out when the setters
 * run, so the button should have its size by then.
 */
#include "widgets/MenuSubButton.h"

#include "ui_MenuSubButton.h"
#include "widgets/MenuButtonParts.h"

MenuSubButton::MenuSubButton(QWidget *parent)
    : QPushButton(parent)
    , ui(new Ui::MenuSubButton)
{
    ui->setupUi(this);
    ui->head->setAttribute(Qt::WA_TranslucentBackground);
    ui->title->setAttribute(Qt::WA_TranslucentBackground);
    ui->tail->setAttribute(Qt::WA_TranslucentBackground);
    ui->tail->hide();
    ui->number->hide();
    connect(this, &QPushButton::toggled, this, &MenuSubButton::onToggled);
}

MenuSubButton::~MenuSubButton()
{
    delete ui;
}

void MenuSubButton::setTitle(QString title)
{
    MenuButtonParts::placeTitle(ui->title, this, title);
}

void MenuSubButton::setIcon(QPixmap normal, QPixmap checked)
{
    m_normalIcon = normal;
    m_checkedIcon = checked;
    ui->head->setGeometry(11, (height() - 14) / 2, 14, 14);
    // Shows the normal icon whatever the state; the checked one appears at the next toggle to
    // checked.
    ui->head->setPixmap(m_normalIcon);
}

void MenuSubButton::setTailIcon(QPixmap pixmap)
{
    MenuButtonParts::placeTail(ui->tail, this, pixmap);
}

void MenuSubButton::setNumberPosition(QRect rect)
{
    // Left, top and height last; showNumber() replaces the width with 20 or 24.
    ui->number->setGeometry(rect);
}

void MenuSubButton::showNumber(unsigned int count)
{
    MenuButtonParts::fillNumber(ui->number, count);
    ui->number->setVisible(count != 0);
}

void MenuSubButton::onToggled(bool checked)
{
    ui->tail->setVisible(checked);
    ui->head->setPixmap(checked ? m_checkedIcon : m_normalIcon);
}
