#pragma once

#include "widgets/BaseDialog.h"

class QPushButton;

namespace Ui {
class lrc_how_to_useClass;
}

// The modal guide to the lyrics workspace: three pictures paged with two
// arrow buttons, the current page shown as the wide one of three dots, and a
// close button in the top right corner. Opened on the stack for each
// request, so every opening starts at the first page. GUI thread.
class ID3HowToUse : public BaseDialog
{
    Q_OBJECT
public:
    explicit ID3HowToUse(QWidget *parent = nullptr);
    ~ID3HowToUse() override;

    // Shows page 0, 1 or 2; any other number is ignored.
    void changePage(int page);
    int currentPage() const { return m_page; }

private:
    Ui::lrc_how_to_useClass *ui;
    QPushButton *m_closeBtn = nullptr;
    int m_page = 0;
};
