#include "search/page/SearchHome.h"

SearchHome::SearchHome(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchHome"));
}
