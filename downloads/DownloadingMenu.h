#pragma once

#include "widgets/BaseDialog.h"

class QPushButton;

// The context menu of a downloading row: End Download (live streams only),
// Open Link in Browse, Copy Link. A click emits the entry's signal and then
// closes the menu; losing the focus emits sClose() and closes it. Sizes are
// those of the visible card, inside the shadow border. GUI thread.
class DownloadingMenu : public BaseDialog
{
    Q_OBJECT
public:
    explicit DownloadingMenu(QWidget *parent = nullptr);

    // 186 x 143 with the entry, 186 x 96 without; wider when the link
    // entry's text is 87 px or wider (its width + 110).
    void showEndBtn(bool show);

signals:
    void sEndClicked();
    void sOpenLink();
    void sCopyLink();
    void sClose();

private slots:
    void onEndBtnClick();
    void onOpenLinkClicked();
    void onCopyLinkClicked();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    QPushButton *m_endBtn = nullptr;
    QPushButton *m_openLinkBtn = nullptr;
    QPushButton *m_copyLinkBtn = nullptr;
};
