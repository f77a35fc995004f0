#pragma once

#include "account/AccountPopup.h"

namespace Ui {
class UcNormal;
}

// The account pop-up of an ordinary account: grey header and the plain
// avatar. Behaviour as AccountPopup tells it. GUI thread.
class UcNormal : public AccountPopup
{
    Q_OBJECT
public:
    explicit UcNormal(QWidget *parent = nullptr);
    ~UcNormal() override;

private:
    Ui::UcNormal *ui;
};
