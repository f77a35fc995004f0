#pragma once

#include "widgets/BaseDialog.h"

#include <QString>

class QLabel;

// The forced update prompt; it shows the release notes, not the version.
//
// First cut: shows the notes; the installer download comes with the update
// dialogs. GUI thread.
class UpgradeForce10Dlg : public BaseDialog
{
    Q_OBJECT
public:
    explicit UpgradeForce10Dlg(QWidget *parent = nullptr);

    // Kept but not shown.
    void setVersion(const QString &version);
    void setRemark(const QString &remark);
    QString version() const { return m_version; }
    QString remark() const;

private:
    QString m_version;
    QLabel *m_remarkLabel = nullptr;
};
