#pragma once

#include "core/LanguageNotify.h"

#include <QDialog>
#include <QPoint>

namespace Ui {
class checkupdatedlg;
}

// The update checker's small frameless dialog with two faces: the progress
// face ("Checking for Updates ...", a progress bar and "Cancel") while the
// manifest downloads, and the tip face ("You're up to date!" with a line the
// checker sets) once it found no update. Both buttons emit
// cancelCheckUpdate(); the tip's close button also closes the dialog by
// itself. Moved by dragging with the left button. The update checker makes
// it on its first check, shown or not; its background picture is decoded
// when it first shows. GUI thread.
class CheckUpdateDlg : public QDialog, public LanguageNotify
{
    Q_OBJECT
public:
    enum SHOW_STATE { SHOW_PROGRESS = 1, SHOW_TIP = 2 };

    explicit CheckUpdateDlg(QWidget *parent = nullptr);
    ~CheckUpdateDlg() override;

    // Centres the dialog in the available area of the primary screen.
    void centerWindow();
    void onLanguageChangedNotify() override;
    // The background picture is decoded with the first show.
    void setVisible(bool visible) override;

    // For tests and pictures: which face shows, the bar's value, the tip line.
    bool isProgressShown() const;
    bool isTipShown() const;
    int progress() const;
    QString tip() const;

public slots:
    // The progress face shows exactly for 1, the tip face exactly for 2;
    // any other value hides both.
    void setShowState(SHOW_STATE state);
    void setProgress(int progress);
    void setShowTip(const QString &tip);

signals:
    void cancelCheckUpdate();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Ui::checkupdatedlg *ui;
    bool m_bDrag = false;
    QPoint m_lastPos;
};
