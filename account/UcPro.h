#pragma once

#include "account/AccountPopup.h"

namespace Ui {
class UcPro;
}

// The account pop-up of a professional account: a golden header, border
// and avatar, black texts. Behaviour as AccountPopup tells it. GUI thread.
class UcPro : public AccountPopup
{
    Q_OBJECT
public:
    explicit UcPro(QWidget *parent = nullptr);
    ~UcPro() override;

private:
    Ui::UcPro *ui;
};
