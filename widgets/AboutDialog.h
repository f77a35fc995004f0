#pragma once

#include "widgets/BaseDialog.h"

namespace Ui {
class AboutDialog;
}

// The About box: logo, application name, version and release date, a
// "Check for Updates >" button and a link to the product page. Every way out
// closes it, so exec() always ends Rejected; the caller reads
// m_bCheckUpdate afterwards and starts the update check itself. Escape
// closes it. GUI thread.
class AboutDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    // Set when "Check for Updates >" closed the box.
    bool m_bCheckUpdate = false;

public slots:
    void onCloseClicked();
    // The partner's product page (the box stays open), or the product page
    // of the client configuration in the system browser (the box closes).
    void onLearnMoreClicked();
    void onFacebookClicked();
    void onTwitterClicked();
    void onYoutubeClicked();
    void onCheckUpdateBtnClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The texts that follow the interface language and hold the
    // application's name.
    void setNameAndLinkTexts();

    Ui::AboutDialog *ui;
};
