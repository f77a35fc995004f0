#pragma once

#include "settings/UpgradeWindowDrag.h"

#include <QDialog>

namespace Ui {
class UpgradeLatestVersion;
}

// "You're up to date!": the answer of the checking dialog (UpgradeChecking)
// when a check offers no update, with the application's own version. "OK"
// and the close cross end it. Runs once, modally. GUI thread.
class UpgradeLatestVersion : public QDialog
{
    Q_OBJECT
public:
    explicit UpgradeLatestVersion(QWidget *parent = nullptr);
    ~UpgradeLatestVersion() override;

    // "You're on the latest version <version>".
    void setVersion(const QString &version);

public slots:
    void onCloseClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    Ui::UpgradeLatestVersion *ui;
    UpgradeWindowDrag m_drag;
};
