#pragma once

#include "settings/UpgradeWindowDrag.h"

#include <QDialog>

namespace Ui {
class UpgradeFailed10Dlg;
}

// "Update check failed": the update manifest could not be fetched or read.
// Its link opens the product's download page (the dialog stays); "OK" and
// the close cross end it. While it exists it holds the update checker's
// upgrading flag, so that no other check starts meanwhile.
//
// The checking dialog (UpgradeChecking) runs it once per failed check.
// GUI thread.
class UpgradeFailed10Dlg : public QDialog
{
    Q_OBJECT
public:
    explicit UpgradeFailed10Dlg(QWidget *parent = nullptr);
    ~UpgradeFailed10Dlg() override;

public slots:
    void onCloseClicked();
    void onClickHereDownloadClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Frameless again, should anything have taken the flag away; changing
    // the flags of a shown window would hide it, so an unchanged window is
    // left alone.
    void keepFrameless();

    Ui::UpgradeFailed10Dlg *ui;
    UpgradeWindowDrag m_drag;
};
