#pragma once

#include "account/User.h"

#include <QJsonObject>
#include <QString>

// Signs the account model in the way the account server does: a user info
// record with a token, taken over by the model and announced (state 2). The
// display name is the user name, then the last name when there is one.
// Signing out again: User::Instance()->updateUserInfo(0, QString()).
inline void signInWithRecord(const QString &userName, const QString &lastName = QString(),
                             const QString &email = QStringLiteral("someone@example.org"))
{
    User *user = User::Instance();
    user->updateData(QJsonObject{{QStringLiteral("token"), QStringLiteral("test-token")},
                                 {QStringLiteral("id"), 1},
                                 {QStringLiteral("username"), userName},
                                 {QStringLiteral("lastname"), lastName},
                                 {QStringLiteral("email"), email}});
    user->updateData2();
}
