/*
 * Picks the best of several candidates by a running maximum, and grades pairs of texts by equality
 * or containment after normalised() has stripped them. The functions share no changing state. As
 * an example of the weights, similarities of 100 for title, 50 for artist and 0 for album give 30
 * + 25 + 0 = 55.
 */
#include "lyrics/metadata/ID3Matching.h"

#include "lyrics/metadata/Similarity.h"

#include <QRegularExpression>

namespace id3 {

ID3Info matcheBestID3(ID3Info info, const QList<ID3Info> &candidates)
{
    ID3Info result;
    // Starting below the lowest similarity lets a candidate scoring 0 still be chosen.
    double best = -1.0;
    for (const ID3Info &candidate : candidates) {
        const double score = 0.3 * text_similarity(info.title, candidate.title)
                             + 0.5 * text_similarity(info.artist, candidate.artist)
                             + 0.2 * text_similarity(info.album, candidate.album);
        if (score > best) {
            result = candidate;
            best = score;
        }
    }
    return result;
}

QString matcheBestText(QString text, const QList<QString> &candidates)
{
    QString result;
    double best = -1.0;
    for (const QString &candidate : candidates) {
        const double score = text_similarity(candidate, text);
        if (score > best) {
            result = candidate;
            best = score;
        }
    }
    return result;
}

namespace {
QString normalised(const QString &text)
{
    // Turns "AC/DC (Live)" into "acdclive".
    static const QRegularExpression notLetterOrDigit(QStringLiteral("[^\\p{L}\\p{N}]"));
    QString result = text.simplified();
    result.remove(QLatin1Char(' '));
    result.remove(notLetterOrDigit);
    return result.toLower();
}
} // namespace

int calculateMatchScore(QString a, QString b)
{
    const QString first = normalised(a);
    const QString second = normalised(b);
    // An empty text is contained in every other, so without this test it would score 2 or 3.
    if (first.isEmpty() || second.isEmpty())
        return 0;
    if (first == second)
        return 3;
    if (first.contains(second) || second.contains(first))
        return 2;
    return 0;
}

} // namespace id3
