#pragma once

#include "settings/UpgradeWindowDrag.h"

#include <QDialog>

namespace Ui {
class UpgradeForce10Dlg;
}

// "Update Required": a required update with its release notes (no version
// number). "Update" runs the required installer download window
// (UpgradeProgressForce10Dlg) modally, after closing an optional installer
// window that may run (its download goes with it, as both write the same
// file). The dialog is left only by quitting: the system's close request and
// Escape are ignored, and the close cross asks whether to quit.
//
// The main window builds it on its stack without a parent and runs it once.
// Release notes with images or style sheets fetch nothing to show them.
// GUI thread.
class UpgradeForce10Dlg : public QDialog
{
    Q_OBJECT
public:
    explicit UpgradeForce10Dlg(QWidget *parent = nullptr);
    ~UpgradeForce10Dlg() override;

    // Kept (version()) but not shown.
    void setVersion(const QString &version);
    // The release notes, as in Upgrade10Dlg.
    void setRemark(const QString &remark);
    QString version() const { return m_version; }
    QString remark() const { return m_remark; }

public slots:
    void onUpdateClicked();
    // The exit question; "YES" (or the question's own close button) quits.
    void onCloseClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::UpgradeForce10Dlg *ui;
    UpgradeWindowDrag m_drag;
    QString m_version;
    QString m_remark;
};
