#pragma once

#include "account/AccountPopup.h"

namespace Ui {
class UcNormalLicense;
}

// The account pop-up of a licensed account; it looks as UcNormal does. Behaviour as AccountPopup tells it. GUI thread.
class UcNormalLicense : public AccountPopup
{
    Q_OBJECT
public:
    explicit UcNormalLicense(QWidget *parent = nullptr);
    ~UcNormalLicense() override;

private:
    Ui::UcNormalLicense *ui;
};
