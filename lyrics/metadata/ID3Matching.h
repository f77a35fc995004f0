#pragma once

#include "lyrics/ID3Info.h"

#include <QList>
#include <QString>

// Text matching of the tag-metadata sources: ranks candidate records and
// texts by their similarity (text_similarity, 0 to 100). Any thread.
namespace id3 {

// The candidate most like `info`, weighing the similarity of the titles 0.3,
// of the artists 0.5 and of the albums 0.2. Equal scores keep the earlier
// candidate; no candidates give a default record.
ID3Info matcheBestID3(ID3Info info, const QList<ID3Info> &candidates);

// The candidate most like `text` (each candidate is compared against the
// text); empty for an empty list. Equal scores keep the earlier candidate.
QString matcheBestText(QString text, const QList<QString> &candidates);

// 3 when the two texts are equal once reduced to their lower-cased letters
// and digits (of any script), 2 when one contains the other, 0 otherwise
// and whenever either reduces to nothing.
int calculateMatchScore(QString a, QString b);

} // namespace id3
