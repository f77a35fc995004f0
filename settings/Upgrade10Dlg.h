#pragma once

#include "widgets/BaseDialog.h"

class QLabel;

// The optional update offer, with the offered version and release notes.
//
// First cut: shows the two texts; the installer download comes with the
// update dialogs. GUI thread.
class Upgrade10Dlg : public BaseDialog
{
    Q_OBJECT
public:
    explicit Upgrade10Dlg(QWidget *parent = nullptr);

    void setVersion(const QString &version);
    void setRemark(const QString &remark);
    QString version() const;
    QString remark() const;

private:
    QLabel *m_versionLabel = nullptr;
    QLabel *m_remarkLabel = nullptr;
};
