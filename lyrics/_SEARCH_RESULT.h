#pragma once

#include "lyrics/_SONG_INFO.h"

#include <QVector>

// What a lyrics keyword search has brought so far, read by the search page
// through LyricsSearcher::getSearchResult().
struct _SEARCH_RESULT
{
    // The last "/songs" reply brought at least one song; cleared whenever a
    // search request is sent.
    bool hasData = false;
    // The current request asks for the next page of the same keyword.
    bool isAppending = false;
    // Every song received for the current keyword, in server order, page
    // after page.
    QVector<_SONG_INFO> songs;
    // A reply had an empty "data": nothing more for this keyword; cleared
    // only by a new search.
    bool noMore = false;
};
