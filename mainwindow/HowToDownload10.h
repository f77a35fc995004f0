#pragma once

#include <QDialog>

namespace Ui {
class HowToDownload10;
}

// The how-to-download guide: a modal overlay over the whole main window
// (title bar included) that dims it and shows a light panel with three
// illustrated steps, "Got it!" and a link to the help centre. The opener
// creates it with itself as parent, may replace the captions and the link
// through the setters, connects sOpenHelpCenter() and calls show(). Closing
// only hides it; it stays a hidden child of its parent. GUI thread.
class HowToDownload10 : public QDialog
{
    Q_OBJECT
public:
    explicit HowToDownload10(QWidget *parent);
    ~HowToDownload10() override;

    // Sets the brand's translated captions and help link. Runs again on
    // every language change, so it replaces texts set through the setters.
    void updateText();

    void setLabel1Text(const QString &text);
    void setLabel2Text(const QString &text);
    void setLabel3Text(const QString &text);
    void setHelpText(const QString &text);

signals:
    void sOpenHelpCenter();

public slots:
    void onCloseClicked();
    void onGotItClicked();
    void onHelpClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Ui::HowToDownload10 *ui;
};
