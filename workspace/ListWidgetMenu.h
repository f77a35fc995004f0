#pragma once

#include "widgets/BaseDialog.h"

class QPushButton;

namespace Ui {
class ListwidgetMenu;
}

// The context menu of a file-table row: "Open File Location", "Play", "Add to
// Playlist", "Remove" and "Clear Current List". It reports the choice by a
// signal and closes after a choice or when it loses the focus. GUI thread.
class ListWidgetMenu : public BaseDialog
{
    Q_OBJECT
public:
    explicit ListWidgetMenu(QWidget *parent = nullptr);
    ~ListWidgetMenu() override;

    // A new button with `text`, parented like `source` and looking like it.
    QPushButton *copyButton(const QPushButton *source, const QString &text);

signals:
    void sMenuOpenFile();
    void sMenuPlay();
    void sMenuAddToList();
    void sMenuDelete();
    void sMenuClear();

public slots:
    void onMenuItemOpenFileClicked();
    void onMenuItemPlay();
    void onMenuItemAddToList();
    void onMenuItemDelete();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Hide, report, close.
    void choose(void (ListWidgetMenu::*signal)());

    Ui::ListwidgetMenu *ui;
};
