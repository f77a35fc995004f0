/*
 * Puts the tip's form into the base dialog's main frame. Both buttons and the loss of the focus
 * end in close(), which is why the constructor takes the focus.
 */
#include "widgets/PasteTips.h"
#include "ui_PasteTips.h"

#include "widgets/WindowShadow.h"

#include <QEvent>

PasteTips::PasteTips(QWidget *parent)
    : BaseDialog(parent, true)
    , ui(new Ui::PasteTips)
{
    showCaption(false);
    // The form lives in baseMainFrame, not in the dialog, so retranslateUi() in changeEvent() must
    // be given the same widget.
    ui->setupUi(baseMainFrame);
    useFrameSize();
    setBorderRadius(5);
    WindowShadow::prepare(this);
    setFocus();
    connect(ui->closeBtn, &QPushButton::clicked, this, &PasteTips::onCloseClicked);
    connect(ui->pastetips_gotitBtn, &QPushButton::clicked, this, &PasteTips::onGotItClicked);
}

PasteTips::~PasteTips()
{
    delete ui;
}

void PasteTips::setHelpBtnRect(QRect rect)
{
    // The result holds for the tip's place at this moment: with the tip at global (100, 50), a
    // corner at (130, 40) gives (30, -10).
    m_helpBtnPos = mapFromGlobal(rect.topLeft());
}

void PasteTips::onCloseClicked()
{
    close();
}

void PasteTips::onGotItClicked()
{
    close();
}

void PasteTips::focusOutEvent(QFocusEvent *event)
{
    BaseDialog::focusOutEvent(event);
    close();
}

void PasteTips::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(baseMainFrame);
    else
        BaseDialog::changeEvent(event);
}
