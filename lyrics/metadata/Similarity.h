#pragma once

#include <QByteArray>
#include <QString>

// Partial-ratio similarity of two texts, from 0 to 100, as the tag-metadata
// sources rank titles, artists and albums.
//
// With s the shorter byte string (length m) and t the longer one, the score
// is the best, over the windows w of t, of
//     100 × 2 × LCS(s, w) ÷ (m + |w|)
// where LCS is the length of the longest common subsequence and the windows
// are every substring of t of length m plus the prefixes and suffixes of t
// shorter than m (windows cut short at either end). Texts of equal length
// are compared both ways. One empty text gives 0, two empty texts 100.
// No case folding or other normalisation is done. Any thread.
double partial_ratio(const QByteArray &a, const QByteArray &b);

// partial_ratio() of the UTF-8 bytes of both texts: a character of several
// bytes is compared byte by byte.
double text_similarity(const QString &a, const QString &b);
