#pragma once

#include <QObject>

// The user's account. Created on first use in the GUI thread.
class User : public QObject
{
    Q_OBJECT
public:
    static User *Instance();

    // Called by the download client's middle area at start.
    void init();

signals:
    // The account information was updated (GUI thread).
    void sUserInfoUpdate(int type);

private:
    User() = default;
};
