// Deciphering the library's link column: the library reader runs aes_decoder
// once per stored row, so a large library is read back at this rate.
#include "core/QAESEncryption.h"

#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

// Builds the links first, then times enciphering and deciphering in separate passes over complete
// lists, so neither figure includes making the input.
int main()
{
    const QByteArray columnKey("vrap7316!8042!#");
    const int count = 10000;

    QStringList links;
    links.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString link = QStringLiteral("https://media.example.com/v/%1/%2?list=PL%3&index=%4&title=")
                           .arg(i * 7919, 8, 16, QLatin1Char('0'))
                           .arg(i % 97)
                           .arg(i * 31)
                           .arg(i % 50);
        // Pads each link to exactly 150 characters, since the part above is shorter, with letters
        // that shift with i: at length 70 and i = 3, 73 % 26 = 21 adds a 'v'.
        while (link.size() < 150)
            link += QChar(u'a' + (link.size() + i) % 26);
        links << link;
    }

    QElapsedTimer timer;
    timer.start();
    QStringList stored;
    stored.reserve(count);
    for (const QString &link : links)
        stored << aes_encoder(link, columnKey);
    const double encodeMs = timer.nsecsElapsed() / 1e6;

    // Starts again from zero, so the enciphering pass is not counted in decodeMs.
    timer.restart();
    QStringList decoded;
    decoded.reserve(count);
    for (const QString &text : stored)
        decoded << aes_decoder(text, columnKey);
    const double decodeMs = timer.nsecsElapsed() / 1e6;

    // Compared after the clock was read; a round trip that changed a link fails the run instead of
    // printing figures.
    if (decoded != links) {
        std::fprintf(stderr, "bench_aes: deciphered links differ from the originals\n");
        return 1;
    }
    std::printf("bench_aes: aes_decoder, %d links of %d characters (%d stored): %.1f ms total (%.2f us per link)\n",
                count, int(links.first().size()), int(stored.first().size()), decodeMs, decodeMs * 1000.0 / count);
    std::printf("bench_aes: aes_encoder, same links: %.1f ms total\n", encodeMs);
    return 0;
}
