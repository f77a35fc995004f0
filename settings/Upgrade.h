#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// The software update checker.
//
// First cut: it keeps whether update prompts are held back, the last update
// description's fields and the parent of its dialogs, and records the checks
// asked for; the manifest download and its evaluation come with the update
// checker. Created on first use, never freed; GUI thread.
class Upgrade : public QObject
{
    Q_OBJECT
public:
    static Upgrade *Instance();

    // Starts an update check; with `show` the checking dialog is shown. A
    // needed update is announced with sNeedUpgrade().
    void checkUpdate(bool show);
    // Checks asked for so far, and whether the last one wanted the dialog.
    int checkCount() const { return m_checkCount; }
    bool lastCheckShown() const { return m_bShowDialog; }

    // An installer download window exists.
    static bool isUpgrading();

    // Holds back (true) or releases (false) the update prompts.
    void setIsDisableUpdate(bool disable);
    bool isDisableUpdate() const { return m_bDisableUpdate; }

    // The application's version and release date.
    QString getVersion() const;
    QString getUpdateDatetime() const { return m_date; }
    // False when the running system is below the update's minimum.
    bool isNeedUpdateByOs() const { return true; }
    QString getUpdateVersion() const { return m_version; }
    QString getUpdateRemark() const { return m_remark; }

    // The update description's "forceUpdate".
    bool m_bForceUpdate = false;
    // Parent of the checker's dialogs; the main window sets itself.
    QPointer<QWidget> m_dialogParent;

signals:
    void sNeedUpgrade();

private:
    explicit Upgrade(QObject *parent = nullptr);

    bool m_bDisableUpdate = false;
    bool m_bShowDialog = false;
    int m_checkCount = 0;
    QString m_version;
    QString m_remark;
    QString m_date;
};
