#include "account/User.h"

User *User::Instance()
{
    static User *instance = new User;
    return instance;
}

void User::init()
{
}
