#include "engine/Search.h"

Search *Search::Instance()
{
    static Search *instance = new Search;
    return instance;
}

Search::Search()
    : QThread(nullptr)
{
}
