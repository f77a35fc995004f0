#pragma once

#include "widgets/BaseDialog.h"

#include <QUrl>

class QPushButton;

namespace Ui {
class MessageDialog;
}

// The application's general message box: one message over either a Cancel
// and a confirm ("try") button (page 0) or a single OK button (page 1), on
// the frameless base dialog. The rest of the application opens it through
// the four static information() functions. exec() is accepted by the
// confirm and OK buttons and rejected by Cancel and the close button. A
// page-0 box is application-modal. GUI thread.
class MessageDialog : public BaseDialog
{
    Q_OBJECT
public:
    // `page`: 0 = Cancel and try button, 1 = OK. `stayOnTop` keeps the box
    // above other windows.
    explicit MessageDialog(const QString &text, QWidget *parent = nullptr, int page = 1, bool stayOnTop = true);
    ~MessageDialog() override;

    void setCancelText(QString text);
    // Switches to the button page and shows `text` in place of the message,
    // fitting the message and the box to it.
    void setCurrentPage(int page, QString text);
    QPushButton *getTryBtn();
    // Shows the message as rich text whose links open in the system browser,
    // and makes a click on the message open `url`.
    void setOpenExternalLink(const QUrl &url);
    void setAllStyle();

    // An OK box; returns when it is closed, whatever was pressed.
    static void information(const QString &text, QWidget *parent);
    // An OK box whose button reads `okText`; true when OK was pressed.
    static bool information(const QString &text, const QString &okText, QWidget *parent);
    // A box of `page`, centred over `parent` when one is given (on its
    // screen, placeOverParent); the confirm
    // button reads `tryText`, Cancel `cancelText`. True only for the confirm
    // button. The box frees itself when it closes.
    static bool information(const QString &text, const QString &tryText, QWidget *parent, int page,
                            QString objectName, QString cancelText, bool stayOnTop);
    // Shows a box of `page` without waiting, its message opening `url` when
    // clicked; the box frees itself when it closes.
    static MessageDialog *information(const QString &text, const QUrl &url, QWidget *parent, int page);

private slots:
    void onMsgLabelClicked();

private:
    // The message label's height for its text at its fixed width.
    void fitMessage();
    // The box's size for its contents, keeping its centre where it is.
    void fitToContents();

    Ui::MessageDialog *ui;
    QUrl m_externalLink;
};
