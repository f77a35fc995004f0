#pragma once

#include "widgets/BaseDialog.h"

class QPushButton;

namespace Ui {
class AddFileMenu;
}

// The small menu under the workspace's add button: "Add Files" and "Add
// Folder". It reports the choice 10 ms after the click, once the pressed
// button has lost its highlight, and closes after a choice or when it loses
// the focus. GUI thread.
class AddFileMenu : public BaseDialog
{
    Q_OBJECT
public:
    explicit AddFileMenu(QWidget *parent = nullptr);
    ~AddFileMenu() override;

signals:
    void sMenuAddFile();
    void sMenuAddFolder();

public slots:
    void onMenuItemAddFileClicked();
    void onMenuItemAddFolderClicked();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void choose(QPushButton *button, void (AddFileMenu::*signal)());

    Ui::AddFileMenu *ui;
};
