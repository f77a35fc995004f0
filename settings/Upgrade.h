#pragma once

#include <QObject>

// The software update checker.
//
// First cut: it only keeps whether update prompts are held back, which the
// guides that cover the main window set while they exist. The checks, the
// prompts and the installer download come later. Created on first use,
// never freed; GUI thread.
class Upgrade : public QObject
{
    Q_OBJECT
public:
    static Upgrade *Instance();

    // Holds back (true) or releases (false) the update prompts.
    void setIsDisableUpdate(bool disable);
    bool isDisableUpdate() const { return m_bDisableUpdate; }

private:
    explicit Upgrade(QObject *parent = nullptr);

    bool m_bDisableUpdate = false;
};
