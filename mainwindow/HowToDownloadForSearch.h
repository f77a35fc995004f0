#pragma once

#include <QFrame>
#include <QPoint>

namespace Ui {
class HowToDownloadForSearch;
}

// The one-click download tip: a translucent overlay that the search page
// creates once as its child and shows over its first result. It names the
// one-click button, says which download format and quality a click uses
// (following the download-format setting and the interface language) and
// offers "OK, I see." and "Settings"; either records that the tip need not
// be shown again. Keys do not close it. GUI thread.
class HowToDownloadForSearch : public QFrame
{
    Q_OBJECT
public:
    explicit HowToDownloadForSearch(QWidget *parent);
    ~HowToDownloadForSearch() override;

    // Moves the tip panel to `point`, in the overlay's coordinates.
    void moved(QPoint point);

    // Refreshes the tip text from the download format and quality settings.
    void tipLabelText();

signals:
    void sOpenSettings();

public slots:
    void closeDialog();
    void gotoSettings();

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Ui::HowToDownloadForSearch *ui;
};
