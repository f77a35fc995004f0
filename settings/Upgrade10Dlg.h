#pragma once

#include "settings/UpgradeWindowDrag.h"

#include <QDialog>

namespace Ui {
class Upgrade10Dlg;
}

// "Update Available": the offer of an optional update, with the offered
// version and its release notes. "Update" hands over to the optional
// installer download window (UpgradeProgress10Dlg) and ends the dialog; when
// such a window runs already it only comes to the front, so that one
// download at a time writes the disk image. "Not Now" and the close cross
// end the dialog and leave nothing behind.
//
// The main window builds it on its stack when a check finds a newer version
// and runs it once. Release notes with images or style sheets fetch nothing
// to show them. GUI thread.
class Upgrade10Dlg : public QDialog
{
    Q_OBJECT
public:
    explicit Upgrade10Dlg(QWidget *parent = nullptr);
    ~Upgrade10Dlg() override;

    // The version sentence with `version` in it.
    void setVersion(const QString &version);
    // The release notes, as rich text when they look like it, else as plain
    // text; empty notes leave the view empty.
    void setRemark(const QString &remark);
    // What was handed to setVersion() and setRemark().
    QString version() const { return m_version; }
    QString remark() const { return m_remark; }

public slots:
    void onCloseClicked();
    void onUpdateClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    Ui::Upgrade10Dlg *ui;
    UpgradeWindowDrag m_drag;
    QString m_version;
    QString m_remark;
};
