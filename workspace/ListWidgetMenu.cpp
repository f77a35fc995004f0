/*
 * Builds a popup menu from a form with two buttons plus three made at run time as look-alikes of
 * the first. Each click ends in choose(), which hides the menu, emits the signal for that entry
 * and closes it; acting on the choice is left to whoever connects to the signals.
 */
#include "workspace/ListWidgetMenu.h"
#include "ui_ListWidgetMenu.h"

#include <QVBoxLayout>

ListWidgetMenu::ListWidgetMenu(QWidget *parent)
    : BaseDialog(parent, true)
    , ui(new Ui::ListwidgetMenu)
{
    setCaptionHeight(0);
    showCaption(false);
    ui->setupUi(baseMainFrame);
    useFrameSize();
    setBorderRadius(6);
    // focusOutEvent() reaches only the widget holding the focus, so the menu asks for it here to
    // be closed by its loss.
    setFocus(Qt::OtherFocusReason);

    connect(ui->btnOpen, &QPushButton::clicked, this, &ListWidgetMenu::onMenuItemOpenFileClicked);
    connect(ui->btnDelted, &QPushButton::clicked, this, &ListWidgetMenu::onMenuItemDelete);
    ui->btnDelted->setText(tr("Remove"));

    QPushButton *play = copyButton(ui->btnOpen, tr("Play"));
    QPushButton *addToList = copyButton(ui->btnOpen, tr("Add to Playlist"));
    QPushButton *clear = copyButton(ui->btnOpen, tr("Clear Current List"));
    ui->verticalLayout->insertWidget(1, play);
    // Index 2 counts the Play button just inserted at 1; swapping the two calls would change the
    // order of the entries.
    ui->verticalLayout->insertWidget(2, addToList);
    ui->verticalLayout->addWidget(clear);
    connect(play, &QPushButton::clicked, this, &ListWidgetMenu::onMenuItemPlay);
    connect(addToList, &QPushButton::clicked, this, &ListWidgetMenu::onMenuItemAddToList);
    connect(clear, &QPushButton::clicked, this, [this] { choose(&ListWidgetMenu::sMenuClear); });
}

ListWidgetMenu::~ListWidgetMenu()
{
    // Frees only the struct of pointers; the widgets belong to their Qt parents.
    delete ui;
}

QPushButton *ListWidgetMenu::copyButton(const QPushButton *source, const QString &text)
{
    auto *button = new QPushButton(text, source->parentWidget());
    button->setIcon(source->icon());
    button->setIconSize(source->iconSize());
    button->setEnabled(source->isEnabled());
    button->setCheckable(source->isCheckable());
    // Must follow setCheckable(), since a button that is not checkable ignores setChecked().
    button->setChecked(source->isChecked());
    button->setFlat(source->isFlat());
    button->setMinimumSize(source->minimumSize());
    button->setMaximumSize(source->maximumSize());
    button->setSizePolicy(source->sizePolicy());
    button->setFocusPolicy(source->focusPolicy());
    button->setLayoutDirection(source->layoutDirection());
    return button;
}

void ListWidgetMenu::choose(void (ListWidgetMenu::*signal)())
{
    hide();
    // Directly connected slots run inside this emit, with the menu already hidden; they must not
    // delete it, as close() still follows.
    emit(this->*signal)();
    close();
}

void ListWidgetMenu::onMenuItemOpenFileClicked()
{
    choose(&ListWidgetMenu::sMenuOpenFile);
}

void ListWidgetMenu::onMenuItemPlay()
{
    choose(&ListWidgetMenu::sMenuPlay);
}

void ListWidgetMenu::onMenuItemAddToList()
{
    choose(&ListWidgetMenu::sMenuAddToList);
}

void ListWidgetMenu::onMenuItemDelete()
{
    choose(&ListWidgetMenu::sMenuDelete);
}

void ListWidgetMenu::focusOutEvent(QFocusEvent *event)
{
    BaseDialog::focusOutEvent(event);
    close();
}
