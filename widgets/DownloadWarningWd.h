#pragma once

#include <QWidget>

namespace Ui {
class DownloadWarningWdClass;
}

// A full-width blue bar warning about download volumes on one video site,
// with a close button that hides it. Its height follows the text and the
// interface language; resizing or a language change sets the text again
// and never shows a hidden bar. GUI thread.
class DownloadWarningWd : public QWidget
{
    Q_OBJECT
public:
    explicit DownloadWarningWd(QWidget *parent = nullptr);
    ~DownloadWarningWd() override;

    // Shows the (translated) warning, then fixes the height to it.
    void setText();
    // 78 pixels in French, German, Portuguese and Polish; otherwise 22
    // pixels more than the label laid out at the bar's width, at least 66.
    void resetHeight();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Ui::DownloadWarningWdClass *ui;
};
