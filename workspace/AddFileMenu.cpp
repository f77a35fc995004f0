/*
 * Offers two buttons and turns a click on either into the matching signal. Both slots go through
 * choose(), which strips the button's hover style, waits briefly, then hides the menu, emits and
 * closes. Losing the focus hides and closes it without a signal.
 */
#include "workspace/AddFileMenu.h"
#include "ui_AddFileMenu.h"

#include <QTimer>

namespace {
const int kChoiceDelayMs = 10;
const QString kButtonStyle =
    QStringLiteral("QPushButton{border: 0;text-align: center;color: #101417;font-size: 12px;}");
const QString kHoverStyle = QStringLiteral(" QPushButton:hover{color:#1C8DFC;}");
} // namespace

AddFileMenu::AddFileMenu(QWidget *parent)
    : BaseDialog(parent, true)
    , ui(new Ui::AddFileMenu)
{
    setCaptionHeight(0);
    showCaption(false);
    ui->setupUi(baseMainFrame);
    useFrameSize();
    setBorderRadius(6);
    setFocus();
    setMouseTracking(true);
    connect(ui->btnAddFile, &QPushButton::clicked, this, &AddFileMenu::onMenuItemAddFileClicked);
    connect(ui->btnAddFolder, &QPushButton::clicked, this, &AddFileMenu::onMenuItemAddFolderClicked);
}

AddFileMenu::~AddFileMenu()
{
    delete ui;
}

void AddFileMenu::onMenuItemAddFileClicked()
{
    choose(ui->btnAddFile, &AddFileMenu::sMenuAddFile);
}

void AddFileMenu::onMenuItemAddFolderClicked()
{
    choose(ui->btnAddFolder, &AddFileMenu::sMenuAddFolder);
}

void AddFileMenu::choose(QPushButton *button, void (AddFileMenu::*signal)())
{
    // Without its hover colour the pressed button does not stay highlighted.
    button->setStyleSheet(kButtonStyle);
    // With this as context, the call is dropped if the menu is destroyed during the delay.
    QTimer::singleShot(kChoiceDelayMs, this, [this, button, signal] {
        // Hidden before the signal, so the menu is off the screen while directly connected slots
        // run.
        hide();
        button->setStyleSheet(kButtonStyle + kHoverStyle);
        emit(this->*signal)();
        close();
    });
}

void AddFileMenu::focusOutEvent(QFocusEvent *event)
{
    BaseDialog::focusOutEvent(event);
    hide();
    close();
}
