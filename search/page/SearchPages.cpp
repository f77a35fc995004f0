#include "search/page/SearchPages.h"

SearchPages::SearchPages(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchPages"));
}
