/*
 * Checks the AES class and the text helpers aes_encoder and aes_decoder against three sources of
 * expected values: fixed vectors, OpenSSL run on the same input, and strings and key schedules
 * computed outside the program. Most tests come as a pair: the slot ending in _data fills a table,
 * and Qt Test runs the slot of the same name once per row, fetching the columns by name. The free
 * functions at the top build expected values without calling the class under test. Random input
 * comes from generators with fixed seeds, so a failing case comes back on the next run.
 */
#include "core/QAESEncryption.h"
#include "tests/support/TestEnvironment.h"

#include <QRandomGenerator>

#include <openssl/evp.h>

#include <thread>
#include <vector>

namespace {

using Aes = QAESEncryption::Aes;
using Mode = QAESEncryption::Mode;
using Padding = QAESEncryption::Padding;

// The key of the library's link column: 15 bytes, one short of AES-128.
const QByteArray ColumnKey("vrap7316!8042!#");

// Relies on the levels being numbered 0, 1 and 2: Aes192 gives 16 + 8 * 1 = 24 bytes. The same
// numbers index the OpenSSL table and the schedule sizes below, so renumbering the enumerators
// breaks all of them.
int keyLength(Aes level)
{
    return 16 + 8 * int(level);
}

// Takes one draw from the generator per byte, so every value depends on all earlier draws. Adding,
// removing or reordering calls changes the data of the cases that follow.
QByteArray randomBytes(QRandomGenerator &rng, int length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(rng.bounded(256));
    return bytes;
}

// What each padding appends, written out independently of the cipher code.
QByteArray padded(const QByteArray &plain, Padding padding)
{
    // The outer remainder turns a full 16 into 0: 17 bytes give 16 - 1 = 15 missing, while 16
    // bytes give 16 - 0 = 16, which becomes 0.
    const int missing = (16 - plain.size() % 16) % 16;
    switch (padding) {
    case QAESEncryption::PaddingZero:
        return plain + QByteArray(missing, '\0');
    case QAESEncryption::PaddingPkcs7: {
        // PKCS#7 appends something even to whole blocks, so the last byte can be read as the
        // count. Empty input therefore becomes a block of sixteen 0x10 bytes.
        const int count = missing ? missing : 16;
        return plain + QByteArray(count, char(count));
    }
    // One 0x80 byte and then zeros, up to the block boundary: 13 bytes of text gain 80 00 00.
    // Whole blocks, and the empty text, stay as they are.
    case QAESEncryption::PaddingIso:
        return missing ? plain + char(0x80) + QByteArray(missing - 1, '\0') : plain;
    }
    return plain;
}

// OpenSSL as the oracle. `pkcs7` turns on its own block padding (ECB and CBC).
bool openssl(Aes level, Mode mode, bool encrypt, const QByteArray &input, const QByteArray &key,
             const QByteArray &iv, bool pkcs7, QByteArray *output)
{
    using CipherFunction = const EVP_CIPHER *(*)();
    // Indexed as [level][mode], so rows and columns must keep the order of the two enumerations.
    // CFB is the variant that feeds back a whole 128-bit block.
    static const CipherFunction ciphers[3][4] = {
        {EVP_aes_128_ecb, EVP_aes_128_cbc, EVP_aes_128_cfb128, EVP_aes_128_ofb},
        {EVP_aes_192_ecb, EVP_aes_192_cbc, EVP_aes_192_cfb128, EVP_aes_192_ofb},
        {EVP_aes_256_ecb, EVP_aes_256_cbc, EVP_aes_256_cfb128, EVP_aes_256_ofb},
    };
    // OpenSSL is given no key length and reads as many bytes as the cipher needs. A longer key is
    // cut here, but a shorter one is not extended, so callers must pass at least keyLength(level)
    // bytes.
    const QByteArray exactKey = key.left(keyLength(level));
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // Update and final can together write more than the input length, since block padding adds up
    // to 16 bytes; 32 spare bytes cover that.
    QByteArray out(input.size() + 32, '\0');
    // Both counts start at zero because the chain of calls below can stop before either is set,
    // and the resize uses them in any case.
    int written = 0;
    int finished = 0;
    // ECB gets a null pointer because it has no IV. In the other modes OpenSSL reads 16 bytes from
    // this pointer without knowing the array's size, so the IV must be a full block.
    const auto *ivBytes = mode == QAESEncryption::ModeEcb ? nullptr : reinterpret_cast<const unsigned char *>(iv.constData());
    // The order matters: the context needs its cipher before padding can be set, and final writes
    // directly behind the bytes that update reported. With padding off, final fails in ECB and CBC
    // if a partial block is left over.
    bool ok = EVP_CipherInit_ex(ctx, ciphers[level][mode](), nullptr,
                                reinterpret_cast<const unsigned char *>(exactKey.constData()), ivBytes,
                                encrypt ? 1 : 0) == 1
        && EVP_CIPHER_CTX_set_padding(ctx, pkcs7 ? 1 : 0) == 1
        && EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &written,
                            reinterpret_cast<const unsigned char *>(input.constData()), input.size()) == 1
        && EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + written, &finished) == 1;
    // Reached on success and failure alike, because a failed call only ends the && chain and does
    // not leave the function.
    EVP_CIPHER_CTX_free(ctx);
    out.resize(written + finished);
    *output = out;
    return ok;
}

// Returns a marker text when OpenSSL fails. An empty array would not do, because empty is also the
// correct result for empty input, and a failed oracle could then match an empty result from the
// code under test.
QByteArray opensslOrEmpty(Aes level, Mode mode, bool encrypt, const QByteArray &input,
                          const QByteArray &key, const QByteArray &iv, bool pkcs7 = false)
{
    QByteArray out;
    if (!openssl(level, mode, encrypt, input, key, iv, pkcs7, &out))
        return QByteArray("<openssl failed>");
    // A copy of exactly its size, so that reading past its end shows under AddressSanitizer.
    return QByteArray(out.constData(), out.size());
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

// Compares with the case that failed in the message (inside loops QCOMPARE
// alone would not say which length or padding it was).
#define COMPARE_IN_CASE(actual, expected, context)                                                 \
    QVERIFY2((actual) == (expected),                                                                \
             qPrintable(QStringLiteral("%1\n   actual: %2\n expected: %3")                          \
                            .arg(context, QString::fromLatin1((actual).toHex()),                   \
                                 QString::fromLatin1((expected).toHex()))))

// Has no fields: each slot builds its own keys, data and cipher objects, so one test or one row
// can be run alone without the others having prepared anything.
class TestAes : public QObject
{
    Q_OBJECT

private slots:
    // The row names refer to the example appendices of the AES standard, FIPS 197. Each row is a
    // single block, so a failure here points at the cipher itself and not at chaining between
    // blocks.
    void knownAnswers_data()
    {
        QTest::addColumn<Aes>("level");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");

        const QByteArray plain = hex("00112233445566778899aabbccddeeff");
        QTest::newRow("128 appendix B") << QAESEncryption::Aes128 << hex("2b7e151628aed2a6abf7158809cf4f3c")
                                        << hex("3243f6a8885a308d313198a2e0370734")
                                        << hex("3925841d02dc09fbdc118597196a0b32");
        QTest::newRow("128 appendix C") << QAESEncryption::Aes128 << hex("000102030405060708090a0b0c0d0e0f")
                                        << plain << hex("69c4e0d86a7b0430d8cdb78070b4c55a");
        QTest::newRow("192 appendix C") << QAESEncryption::Aes192
                                        << hex("000102030405060708090a0b0c0d0e0f1011121314151617") << plain
                                        << hex("dda97ca4864cdfe06eaf70a0ec0d7191");
        QTest::newRow("256 appendix C")
            << QAESEncryption::Aes256
            << hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f") << plain
            << hex("8ea2b7ca516745bfeafc49904b496089");
    }

    void knownAnswers()
    {
        QFETCH(Aes, level);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);

        // A whole block gains no padding with the zero and ISO paddings...
        for (Padding padding : {QAESEncryption::PaddingZero, QAESEncryption::PaddingIso})
            QCOMPARE(QAESEncryption::Crypt(level, QAESEncryption::ModeEcb, plain, key, QByteArray(), padding), cipher);
        // ...but a full extra block with PKCS#7.
        const QByteArray withPkcs7 = QAESEncryption::Crypt(level, QAESEncryption::ModeEcb, plain, key,
                                                           QByteArray(), QAESEncryption::PaddingPkcs7);
        // 16 bytes of text plus 16 bytes of padding. The first half still equals the known answer
        // because ECB enciphers each block without regard to its neighbours.
        QCOMPARE(withPkcs7.size(), 32);
        QCOMPARE(withPkcs7.left(16), cipher);

        QCOMPARE(QAESEncryption::Decrypt(level, QAESEncryption::ModeEcb, cipher, key), plain);
        // Fixes the output format of printArray: lower-case hexadecimal digits without separators,
        // as toHex writes them.
        QCOMPARE(QAESEncryption::printArray(reinterpret_cast<const unsigned char *>(cipher.constData()), cipher.size()),
                 cipher.toHex());
    }

    // Only the last round key is listed. Each word of a schedule is derived from earlier ones, so
    // a mistake in an early round normally shows up in these final 16 bytes as well.
    void keyExpansion_data()
    {
        QTest::addColumn<Aes>("level");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("lastRoundKey");

        QTest::newRow("128") << QAESEncryption::Aes128 << hex("2b7e151628aed2a6abf7158809cf4f3c")
                             << hex("d014f9a8c9ee2589e13f0cc8b6630ca6");
        QTest::newRow("192") << QAESEncryption::Aes192 << hex("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b")
                             << hex("e98ba06f448c773c8ecc720401002202");
        QTest::newRow("256") << QAESEncryption::Aes256
                             << hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4")
                             << hex("fe4890d1e6188d0b046df344706c631e");
    }

    void keyExpansion()
    {
        QFETCH(Aes, level);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, lastRoundKey);

        const QByteArray schedule = QAESEncryption::ExpandKey(level, QAESEncryption::ModeEcb, key);
        // One 16-byte key per round plus the initial one: 11 * 16 = 176 for AES-128, 13 * 16 = 208
        // for AES-192 and 15 * 16 = 240 for AES-256.
        QCOMPARE(schedule.size(), 176 + 32 * int(level));
        QVERIFY(schedule.startsWith(key));
        QCOMPARE(schedule.right(16), lastRoundKey);
        // Compares the member function with the static one, and CBC with ECB at the same time: the
        // schedule must depend on level and key, not on the mode.
        QCOMPARE(QAESEncryption(level, QAESEncryption::ModeCbc).expandKey(key), schedule);
    }

    void matchesOpenSsl_data()
    {
        QTest::addColumn<Aes>("level");
        QTest::addColumn<Mode>("mode");
        const char *levels[] = {"128", "192", "256"};
        const char *modes[] = {"ECB", "CBC", "CFB", "OFB"};
        // The loop numbers are cast straight to the enumerations, so the names above must stand in
        // enumerator order or the rows would carry wrong labels.
        for (int level = 0; level < 3; ++level)
            for (int mode = 0; mode < 4; ++mode)
                QTest::addRow("%s %s", levels[level], modes[mode]) << Aes(level) << Mode(mode);
    }

    // Encoding pads in every mode, the stream modes CFB and OFB included:
    // their output is OpenSSL's output for the padded text. OpenSSL does not
    // pad CFB and OFB, so its output for the bare text is a prefix of ours.
    // Decoding agrees with OpenSSL for any input length in CFB and OFB (a
    // short last block is deciphered as far as it goes); in ECB and CBC
    // OpenSSL rejects a partial block, whereas we leave it out
    // (partialTrailingBlockIgnored).
    void matchesOpenSsl()
    {
        QFETCH(Aes, level);
        QFETCH(Mode, mode);
        const bool streamMode = mode == QAESEncryption::ModeCfb || mode == QAESEncryption::ModeOfb;

        // Gives each of the twelve rows its own seed, from 1000 to 1011; AES-192 with CFB gets
        // 1000 + 4 * 1 + 2 = 1006. A row run on its own therefore sees the same data as in a full
        // run.
        QRandomGenerator rng(quint32(1000 + 4 * level + mode));
        // Covers the empty text, both sides of the one-block and two-block boundaries, and longer
        // texts with and without a partial last block (48 is whole, 100 leaves 4 bytes over).
        for (int length : {0, 1, 15, 16, 17, 31, 32, 33, 48, 100, 255, 1000}) {
            const QByteArray plain = randomBytes(rng, length);
            const QByteArray key = randomBytes(rng, keyLength(level));
            const QByteArray iv = randomBytes(rng, 16);
            for (Padding padding : {QAESEncryption::PaddingZero, QAESEncryption::PaddingPkcs7, QAESEncryption::PaddingIso}) {
                const QString context = QStringLiteral("length %1, padding %2").arg(length).arg(int(padding));
                // One const object serves both encode and decode, so nothing from the first call
                // may affect the second.
                const QAESEncryption aes(level, mode, padding);
                const QByteArray alignedPlain = padded(plain, padding);

                const QByteArray cipher = aes.encode(plain, key, iv);
                // OpenSSL receives text that is already padded and has its own padding turned off.
                // That way one comparison works for all three paddings and all four modes.
                COMPARE_IN_CASE(cipher, opensslOrEmpty(level, mode, true, alignedPlain, key, iv), context);
                // Lets OpenSSL do the padding itself, which also checks padded() for PKCS#7
                // against a second source. Stream modes are left out because OpenSSL adds nothing
                // there.
                if (padding == QAESEncryption::PaddingPkcs7 && !streamMode)
                    COMPARE_IN_CASE(cipher, opensslOrEmpty(level, mode, true, plain, key, iv, true), context);

                // The expected value is the padded text, not the plain one: decode leaves the
                // padding in place, and removing it is a separate call.
                COMPARE_IN_CASE(aes.decode(cipher, key, iv), alignedPlain, context);
                COMPARE_IN_CASE(QAESEncryption::Decrypt(level, mode, cipher, key, iv),
                                opensslOrEmpty(level, mode, false, cipher, key, iv), context);
            }
            if (streamMode) {
                const QString context = QStringLiteral("unpadded stream, length %1").arg(length);
                const QByteArray bare = opensslOrEmpty(level, mode, true, plain, key, iv);
                // Takes the default padding, whichever bytes that appends. Cutting the result to
                // the length of the text makes the comparison independent of them, since in CFB
                // and OFB later bytes do not change earlier output.
                const QByteArray ours = QAESEncryption::Crypt(level, mode, plain, key, iv);
                COMPARE_IN_CASE(ours.left(length), bare, context);
                // Deciphers a text that need not fill its last block: with 17 bytes, one full
                // block and a single byte of the next.
                COMPARE_IN_CASE(QAESEncryption::Decrypt(level, mode, bare, key, iv), plain, context);
            }
        }
    }

    void longKeyCountsFirstBytes_data()
    {
        QTest::addColumn<Aes>("level");
        QTest::addColumn<QByteArray>("key");

        QTest::newRow("128, 17 bytes") << QAESEncryption::Aes128 << QByteArray("0123456789abcdefX");
        // AES-192 takes the first 24 characters, up to and including "n"; the other 16 must have
        // no effect.
        QTest::newRow("192, 40 bytes") << QAESEncryption::Aes192 << QByteArray("0123456789abcdefghijklmnopqrstuvwxyzABCD");
        // A configuration key is 64 hexadecimal characters used as text, not decoded.
        QTest::newRow("256, 64 characters")
            << QAESEncryption::Aes256 << QByteArray("0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff");
    }

    void longKeyCountsFirstBytes()
    {
        QFETCH(Aes, level);
        QFETCH(QByteArray, key);
        const QByteArray firstBytes = key.left(keyLength(level));
        // Sixteen characters used as sixteen bytes. Decoding them as hexadecimal would leave 8
        // bytes, which is not a valid IV.
        const QByteArray iv("7e3a9c1f5b2d8064");
        const QByteArray message("{\"urls\":{\"home\":\"https://example.org/\"}}");

        // Comparing schedules as well as results separates the two causes: if only the second
        // comparison fails, the key setup is right and the fault lies in the enciphering.
        QCOMPARE(QAESEncryption::ExpandKey(level, QAESEncryption::ModeCbc, key),
                 QAESEncryption::ExpandKey(level, QAESEncryption::ModeCbc, firstBytes));
        QCOMPARE(QAESEncryption::Crypt(level, QAESEncryption::ModeCbc, message, key, iv, QAESEncryption::PaddingPkcs7),
                 QAESEncryption::Crypt(level, QAESEncryption::ModeCbc, message, firstBytes, iv, QAESEncryption::PaddingPkcs7));

        // As the configuration is read: made elsewhere with the real key size, deciphered here with the long key.
        const QByteArray cipher = opensslOrEmpty(level, QAESEncryption::ModeCbc, true, message, firstBytes, iv, true);
        // The message has 40 bytes, so OpenSSL pads it to 48 with eight bytes of value 8. Decrypt
        // returns all 48, and RemovePadding then takes off the last eight.
        const QByteArray deciphered = QAESEncryption::Decrypt(level, QAESEncryption::ModeCbc, cipher, key, iv);
        QCOMPARE(QAESEncryption::RemovePadding(deciphered, QAESEncryption::PaddingPkcs7), message);
    }

    // Expected values from tests/support/aes_reference.py, an independent
    // implementation of the schedule for keys one byte short.
    void shortByOneKeySchedule_data()
    {
        // Each row holds the complete schedule, because only a full comparison pins down how the
        // absent last byte is treated. The last column is the ECB result for the 32 bytes 00 to
        // 1f.
        QTest::addColumn<Aes>("level");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("schedule");
        QTest::addColumn<QByteArray>("cipherOf00to1f");

        QTest::newRow("link column key") << QAESEncryption::Aes128 << ColumnKey
                                         << hex("767261703733313621383034322123208a540253bd6733659c5f0351ae7e2071"
                                                "7be3a1b7c68492d25adb9183f4a5b1f2792b2808bfafbadae5742b5911d19aab"
                                                "4f934a8af03cf0501548db09049941a2b1107078412c802854645b2150fd1a83"
                                                "c5b29c2b849e1c03d0fa472280075da140feaee6c460b2e5149af5c7949da866"
                                                "9e3c9dc45a5c2f214ec6dae6da5b7280bc7c5093e6207fb2a8e6a55472bdd7d4"
                                                "f07218d316526761beb4c235cc0915e1")
                                         << hex("134bd7e4a510069f7bd1ac05e9f7f0cf8fbc260777f275db0b195b17474067f8");
        QTest::newRow("192, 23 bytes") << QAESEncryption::Aes192 << QByteArray("0123456789abcdefghijklm")
                                       << hex("303132333435363738396162636465666768696a6b6c6d20610d514c5538677b"
                                              "6d0106190e65637f690d0a15026167358c88c73bd9b0a040b4b1a659bad4c526"
                                              "d3d9cf33d1b8a806e44aa8053dfa0845894bae1c339f6b3ae046a40931fe0c0f"
                                              "57b4dec26a4ed687e305789bd09a13a130dcb7a80122bba7d45e82bebe105439"
                                              "5d152ca28d8f3f03bd5388abbc71330c579d7cdbe98d28e2b498044039173b43"
                                              "8444b3e8383580e4815015dc68dd3d3edc45397ee552023d6116b1d559233131"
                                              "2797d2174f4aef29930fd657765dd46a")
                                       << hex("caea39d4f291714556f9651053c54b7eb42e5a36b313ab7d9aca95f8d60c3c38");
        QTest::newRow("256, 31 bytes") << QAESEncryption::Aes256 << QByteArray("0123456789abcdefghijklmnopqrstu")
                                       << hex("303132333435363738396162636465666768696a6b6c6d6e6f70717273747520"
                                              "a3ac51bc9799678bafa006e9ccc4638f2c7492194718ff7728688e055b1cfb25"
                                              "3da36e85aa3a090e059a0fe7c95e6c68f12cc25cb6343d2b9e5cb32ec540480b"
                                              "30f145239acb4c2d9f5143ca560f2fa2405ad766f66eea4d68325963ad721168"
                                              "787300b6e2b84c9b7de90f512be620f3b1d4606b47ba8a262f88d34582fac22d"
                                              "4556d8a5a7ee943eda079b6ff1e1bb9c102c8ab557960093781ed3d6fae411fb"
                                              "0cd4d788ab3a43b6713dd8d980dc6345ddaa71db8a3c7148f222a29e08c6b365"
                                              "f8b99ab85383d90e22be01d7a2626292")
                                       << hex("b932af79641533d6c92c54cd3e975751db6495ed5e98c342a945cdafcce1d842");
    }

    // Fixes behaviour that data already stored under a 15-byte key depends on: a schedule that
    // merely looks more regular would make those links unreadable.
    void shortByOneKeySchedule()
    {
        QFETCH(Aes, level);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, schedule);
        QFETCH(QByteArray, cipherOf00to1f);

        QCOMPARE(QAESEncryption::ExpandKey(level, QAESEncryption::ModeEcb, key), schedule);
        // Neither of the obvious completions of the key gives this schedule.
        QVERIFY(QAESEncryption::ExpandKey(level, QAESEncryption::ModeEcb, key + '\0') != schedule);
        // The expected schedules do hold 20, the code of a space, right after the key's own bytes.
        // They therefore begin just like the schedule of the key plus a space, and the difference
        // lies in the derived words. Checking only the start would not notice a key completed this
        // way.
        QVERIFY(QAESEncryption::ExpandKey(level, QAESEncryption::ModeEcb, key + ' ') != schedule);

        const QByteArray plain = hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
        // 32 bytes go in and 32 are expected back, so this also requires a default padding that
        // adds nothing to whole blocks; PKCS#7 would give 48.
        QCOMPARE(QAESEncryption::Crypt(level, QAESEncryption::ModeEcb, plain, key), cipherOf00to1f);
        QCOMPARE(QAESEncryption::Decrypt(level, QAESEncryption::ModeEcb, cipherOf00to1f, key), plain);
    }

    // Stored links as the library holds them, from tests/support/aes_reference.py.
    void storedLinks_data()
    {
        // The helpers turn the text into UTF-8, then base64, pad and encipher that, and write the
        // result as base64 again. These rows fix the exact stored form, so changing any of the
        // steps shows here even if encoder and decoder still agree with each other.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");

        // 4 base64 bytes plus ISO padding: one block.
        QTest::newRow("one letter") << QStringLiteral("a") << QStringLiteral("VOya8P3khsgUSUOXxMGc0g==");
        // 16 base64 bytes: exactly one block, no padding block.
        QTest::newRow("12 bytes") << QStringLiteral("abcdefghijkl") << QStringLiteral("/NnxkqBebjpkgPvZCqXVcQ==");
        // 51 bytes of text become 68 base64 bytes, padded to five blocks or 80 bytes, which make
        // the 108 characters stored here.
        QTest::newRow("link") << QStringLiteral("https://media.example.com/v/8f3k2a?list=PL7&index=3")
                              << QStringLiteral("ov0D4B+RKZZtcE792xMqVHWzUEGxuFuEjc9lzpYh0yDmAqEspzillx2H4/1gV41iqAvs"
                                                "4ajeV+khSvRPtmU4FXQosd55odKGtAtI6Au71p4=");
        // 33 bytes in UTF-8, hence 44 base64 bytes and three cipher blocks. A helper that used
        // another text encoding would produce a different string.
        QTest::newRow("non-ASCII") << QStringLiteral("Grüße aus Köln – 東京 🎵")
                                   << QStringLiteral("taNFr8TRlDwRxis5y1moWkByQSjXtF3xtZ1K6JDYuwhsZNczp5S3VKuJfM+oO9Ls");
    }

    void storedLinks()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        // Equality with a fixed string means that encoding must be deterministic: the same text
        // and key give the same stored value each time.
        QCOMPARE(aes_encoder(text, ColumnKey), stored);
        QCOMPARE(aes_decoder(stored, ColumnKey), text);
    }

    void textRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("key");

        QString kilobyte;
        // Grows until the text has at least 1024 UTF-16 units; its UTF-8 form is longer because of
        // the accented letters. The line number keeps the content from repeating exactly.
        for (int i = 0; kilobyte.size() < 1024; ++i)
            kilobyte += QStringLiteral("Zeile %1: naïve café, ünïcödé ✓; ").arg(i);
        QTest::newRow("non-ASCII") << QStringLiteral("Ærøskøbing – Αθήνα – Москва – 東京") << ColumnKey;
        QTest::newRow("emoji") << QStringLiteral("🎵🎶 song 👩‍👩‍👧 🇯🇵") << ColumnKey;
        // The text itself looks like base64, padding signs included. It must come back literally
        // and not be decoded one time too many.
        QTest::newRow("base64 characters") << QStringLiteral("a+b/c=d==") << ColumnKey;
        QTest::newRow("1 KB") << kilobyte << ColumnKey;
        QTest::newRow("1 KB, 16-byte key") << kilobyte << QByteArray("0123456789abcdef");
        QTest::newRow("link, 16-byte key") << QStringLiteral("https://example.org/a?b=c&d=%E2%9C%93")
                                           << QByteArray("0123456789abcdef");
    }

    void textRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, key);
        const QString stored = aes_encoder(text, key);
        QVERIFY(stored != text);
        QCOMPARE(aes_decoder(stored, key), text);

        const int base64Length = text.toUtf8().toBase64().size();
        // Rounds up to whole blocks and adds none when the length already fits, as ISO padding
        // does. For "a+b/c=d==", 9 bytes give 12 in base64, 16 in cipher and (16 + 2) / 3 * 4 = 24
        // characters. The integer divisions must come before the multiplications.
        const int cipherLength = (base64Length + 15) / 16 * 16;
        QCOMPARE(stored.size(), (cipherLength + 2) / 3 * 4);
    }

    void emptyText()
    {
        // Runs with the 15-byte key and a full 16-byte key. The isNull checks are needed beside
        // the comparisons because a null QString compares equal to an empty one.
        for (const QByteArray &key : {ColumnKey, QByteArray("0123456789abcdef")}) {
            // Non-null, so that a bound SQL value stays '' and does not become NULL.
            QVERIFY(!aes_encoder(QString(), key).isNull());
            QCOMPARE(aes_encoder(QStringLiteral(""), key), QStringLiteral(""));
            QVERIFY(!aes_decoder(QString(), key).isNull());
            QCOMPARE(aes_decoder(QStringLiteral(""), key), QStringLiteral(""));
        }
    }

    // The appended column is what must remain behind the text after deciphering, before padding is
    // removed. An empty text stays empty with the zero and ISO paddings but becomes a whole block
    // with PKCS#7.
    void paddingBlocks_data()
    {
        QTest::addColumn<Padding>("padding");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("appended");

        const Padding zero = QAESEncryption::PaddingZero, pkcs7 = QAESEncryption::PaddingPkcs7,
                      iso = QAESEncryption::PaddingIso;
        QTest::newRow("zero, 0") << zero << 0 << QByteArray();
        QTest::newRow("zero, 1") << zero << 1 << QByteArray(15, '\0');
        QTest::newRow("zero, 16") << zero << 16 << QByteArray();
        QTest::newRow("zero, 17") << zero << 17 << QByteArray(15, '\0');
        // The constructor takes the count first and then the fill byte; for PKCS#7 the two are the
        // same number.
        QTest::newRow("pkcs7, 0") << pkcs7 << 0 << QByteArray(16, 16);
        QTest::newRow("pkcs7, 1") << pkcs7 << 1 << QByteArray(15, 15);
        QTest::newRow("pkcs7, 15") << pkcs7 << 15 << QByteArray(1, 1);
        QTest::newRow("pkcs7, 16") << pkcs7 << 16 << QByteArray(16, 16);
        QTest::newRow("iso, 0") << iso << 0 << QByteArray();
        QTest::newRow("iso, 1") << iso << 1 << hex("80000000000000000000000000000000").left(15);
        QTest::newRow("iso, 15") << iso << 15 << hex("80");
        QTest::newRow("iso, 16") << iso << 16 << QByteArray();
        // 33 bytes are two blocks and one byte, so 15 bytes are appended, the same as for a text
        // of length 1.
        QTest::newRow("iso, 33") << iso << 33 << hex("80000000000000000000000000000000").left(15);
    }

    void paddingBlocks()
    {
        QFETCH(Padding, padding);
        QFETCH(int, length);
        QFETCH(QByteArray, appended);
        const QByteArray key("0123456789abcdef");
        // The letter A is neither 0x00 nor 0x80. A text ending in one of those could lose its own
        // bytes in removePadding and would not come back whole.
        const QByteArray plain(length, 'A');

        const QAESEncryption aes(QAESEncryption::Aes128, QAESEncryption::ModeEcb, padding);
        const QByteArray cipher = aes.encode(plain, key);
        QCOMPARE(cipher.size(), length + appended.size());
        const QByteArray deciphered = aes.decode(cipher, key);
        QCOMPARE(deciphered, plain + appended);
        QCOMPARE(aes.removePadding(deciphered), plain);
    }

    // Inputs are given directly rather than produced by the cipher, so lengths that are not whole
    // blocks and malformed endings can be covered too. Where the ending does not count as padding,
    // the input must come back unchanged.
    void removePadding_data()
    {
        QTest::addColumn<Padding>("padding");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");

        const Padding zero = QAESEncryption::PaddingZero, pkcs7 = QAESEncryption::PaddingPkcs7,
                      iso = QAESEncryption::PaddingIso;
        const QByteArray zeros(16, '\0');
        for (Padding padding : {zero, pkcs7, iso})
            QTest::addRow("empty, %d", int(padding)) << padding << QByteArray() << QByteArray();

        QTest::newRow("zero: all zeros") << zero << zeros << QByteArray();
        // Only the run of zeros at the end goes; the zero between 41 and 42 is part of the text
        // and stays.
        QTest::newRow("zero: trailing zeros") << zero << hex("41004200000000") << hex("410042");
        QTest::newRow("zero: none") << zero << hex("4142") << hex("4142");

        // The last byte, 03, alone decides: three bytes are dropped although the other two are 0a
        // and 0b.
        QTest::newRow("pkcs7: count not checked") << pkcs7 << hex("4142430a0b03") << hex("414243");
        QTest::newRow("pkcs7: whole input") << pkcs7 << hex("030303") << QByteArray();
        QTest::newRow("pkcs7: ends in 00") << pkcs7 << hex("41424300") << hex("41424300");
        QTest::newRow("pkcs7: ends in 90") << pkcs7 << hex("41424390") << hex("41424390");
        // 0x90 counts as negative, even where 144 bytes would be there to remove.
        const QByteArray long90 = QByteArray(199, 'A') + char(0x90);
        QTest::newRow("pkcs7: ends in 90, 200 bytes") << pkcs7 << long90 << long90;
        // The last byte asks for 5 bytes to be removed but there are only 2, so nothing is.
        QTest::newRow("pkcs7: more than the length") << pkcs7 << hex("4105") << hex("4105");

        // Without a 0x80 in front of them, zeros are not ISO padding and are kept, whereas the
        // zero padding would strip the same input to nothing.
        QTest::newRow("iso: all zeros") << iso << zeros << zeros;
        QTest::newRow("iso: 80 then zeros") << iso << hex("4142800000") << hex("4142");
        QTest::newRow("iso: ends in 80") << iso << hex("414280") << hex("4142");
        // The last byte that is not zero is 41 instead of 80, so the zeros belong to the text.
        QTest::newRow("iso: other byte before zeros") << iso << hex("4142410000") << hex("4142410000");
        QTest::newRow("iso: only 80") << iso << hex("80") << QByteArray();
    }

    void removePadding()
    {
        QFETCH(Padding, padding);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(QAESEncryption::RemovePadding(input, padding), expected);
    }

    // A whole block gets no ISO padding, so a text ending in 0x80 cannot be
    // told apart from padding and loses that byte.
    void isoTextEndingIn80()
    {
        const QByteArray key("0123456789abcdef");
        const QByteArray text = QByteArray(15, 'x') + char(0x80);
        const QAESEncryption aes(QAESEncryption::Aes128, QAESEncryption::ModeEcb, QAESEncryption::PaddingIso);
        const QByteArray cipher = aes.encode(text, key);
        // A size of 16 proves that no padding was added, so the 0x80 removed below is the text's
        // own last byte.
        QCOMPARE(cipher.size(), 16);
        QCOMPARE(aes.removePadding(aes.decode(cipher, key)), QByteArray(15, 'x'));
    }

    void ivMustBeOneBlock_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QByteArray>("iv");
        // Indexed by mode number; ECB occupies index 0 with an empty name because the loop starts
        // at CBC.
        const char *names[] = {"", "CBC", "CFB", "OFB"};
        for (int mode = QAESEncryption::ModeCbc; mode <= QAESEncryption::ModeOfb; ++mode) {
            QTest::addRow("%s, empty", names[mode]) << Mode(mode) << QByteArray();
            QTest::addRow("%s, 15 bytes", names[mode]) << Mode(mode) << QByteArray(15, 'i');
            QTest::addRow("%s, 17 bytes", names[mode]) << Mode(mode) << QByteArray(17, 'i');
        }
    }

    void ivMustBeOneBlock()
    {
        QFETCH(Mode, mode);
        QFETCH(QByteArray, iv);
        const QByteArray key("0123456789abcdef");
        // Not empty, and the key is valid, so an empty result can only come from the length of the
        // IV.
        const QByteArray plain(40, 'p');
        QCOMPARE(QAESEncryption::Crypt(QAESEncryption::Aes128, mode, plain, key, iv), QByteArray());
        QCOMPARE(QAESEncryption::Decrypt(QAESEncryption::Aes128, mode, plain, key, iv), QByteArray());

        // ECB takes no IV: whatever is passed plays no part.
        QCOMPARE(QAESEncryption::Crypt(QAESEncryption::Aes128, QAESEncryption::ModeEcb, plain, key, iv),
                 QAESEncryption::Crypt(QAESEncryption::Aes128, QAESEncryption::ModeEcb, plain, key));
    }

    // A key more than one byte short has no defined schedule: every result
    // is empty rather than built from bytes beyond the key.
    void keyTooShort_data()
    {
        QTest::addColumn<Aes>("level");
        QTest::addColumn<int>("length");
        QTest::newRow("128, empty") << QAESEncryption::Aes128 << 0;
        QTest::newRow("128, 1 byte") << QAESEncryption::Aes128 << 1;
        // The longest key still refused for AES-128; 15 bytes are accepted. The rows with 22 and
        // 30 bytes mark the same limit for the other two levels.
        QTest::newRow("128, 14 bytes") << QAESEncryption::Aes128 << 14;
        QTest::newRow("192, 22 bytes") << QAESEncryption::Aes192 << 22;
        // Long enough for AES-128 but not for AES-256: the level must not be lowered to suit the
        // key.
        QTest::newRow("256, 16 bytes") << QAESEncryption::Aes256 << 16;
        QTest::newRow("256, 30 bytes") << QAESEncryption::Aes256 << 30;
    }

    void keyTooShort()
    {
        QFETCH(Aes, level);
        QFETCH(int, length);
        const QByteArray key(length, 'k');
        const QByteArray iv(16, 'i');
        // Three whole blocks, together with a full-size IV, leave the key as the only reason for
        // an empty result.
        const QByteArray data(48, 'd');
        QCOMPARE(QAESEncryption::ExpandKey(level, QAESEncryption::ModeEcb, key), QByteArray());
        for (int mode = QAESEncryption::ModeEcb; mode <= QAESEncryption::ModeOfb; ++mode) {
            QCOMPARE(QAESEncryption::Crypt(level, Mode(mode), data, key, iv), QByteArray());
            QCOMPARE(QAESEncryption::Decrypt(level, Mode(mode), data, key, iv), QByteArray());
        }
        // The helpers take no level and work with AES-128. The 22- and 30-byte keys of the other
        // rows would count as long keys there and give a real result, so those rows are skipped.
        if (level == QAESEncryption::Aes128) {
            QCOMPARE(aes_encoder(QStringLiteral("https://example.org/"), key), QStringLiteral(""));
            // Decodes to 24 bytes, which contain one whole block, so the result is empty because
            // of the key and not because the input is too short.
            QCOMPARE(aes_decoder(QStringLiteral("ov0D4B+RKZZtcE792xMqVHWzUEGxuFuE"), key), QStringLiteral(""));
        }
    }

    // CFB and OFB are missing on purpose: they decipher a partial last block instead of leaving it
    // out.
    void partialTrailingBlockIgnored_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::newRow("ECB") << QAESEncryption::ModeEcb;
        QTest::newRow("CBC") << QAESEncryption::ModeCbc;
    }

    void partialTrailingBlockIgnored()
    {
        QFETCH(Mode, mode);
        const QByteArray key("0123456789abcdef");
        const QByteArray iv("fedcba9876543210");
        const QByteArray plain(48, 'p');
        const QByteArray cipher = QAESEncryption::Crypt(QAESEncryption::Aes128, mode, plain, key, iv);
        QCOMPARE(cipher.size(), 48);
        // From 1 to 15 added bytes, so the addition never completes another block.
        for (int extra = 1; extra < 16; ++extra) {
            const QByteArray longer = cipher + QByteArray(extra, char(0xa5));
            QCOMPARE(QAESEncryption::Decrypt(QAESEncryption::Aes128, mode, longer, key, iv), plain);
            // The last extra bytes are just the ones added above. With no whole block in the input
            // there is nothing to decipher, and the result is empty.
            QCOMPARE(QAESEncryption::Decrypt(QAESEncryption::Aes128, mode, longer.right(extra), key, iv), QByteArray());
        }

        // A stored link with a few bytes too many still reads back.
        const QString stored = aes_encoder(QStringLiteral("https://example.org/x"), ColumnKey);
        // The three bytes are added to the decoded cipher text, not to the base64 characters. The
        // link's 32 cipher bytes become 35, two whole blocks and a remainder to be ignored.
        const QString longer = QString::fromLatin1(QByteArray::fromBase64(stored.toLatin1()).append("abc").toBase64());
        QCOMPARE(aes_decoder(longer, ColumnKey), QStringLiteral("https://example.org/x"));
    }

    // Whatever a damaged database holds, reading it must not crash or read
    // out of bounds (run under AddressSanitizer too). Some text or none.
    void decoderSurvivesRandomInput()
    {
        const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=");
        QVector<QString> stored;
        for (const char *link : {"https://example.org/a", "https://media.example.com/v/8f3k2a?list=PL7&index=3",
                                 "file:///home/u/Music/b.mp3"})
            stored << aes_encoder(QString::fromUtf8(link), ColumnKey);

        QRandomGenerator rng(20240611);
        // One round in four starts from a genuine stored link, 25000 in all. Many of those still
        // yield text after the damage, which is what makes the threshold at the end reachable.
        int nonEmpty = 0;
        for (int i = 0; i < 100000; ++i) {
            QString input;
            // Rotates through four kinds of input: arbitrary characters up to U+00FF, bytes read
            // as possibly invalid UTF-8, random base64 characters with "=" in any place, and
            // damaged copies of real stored links.
            switch (i % 4) {
            case 0:
                input = QString::fromLatin1(randomBytes(rng, rng.bounded(97)));
                break;
            case 1:
                input = QString::fromUtf8(randomBytes(rng, rng.bounded(97)));
                break;
            case 2:
                for (int n = rng.bounded(121); n > 0; --n)
                    input += alphabet.at(rng.bounded(alphabet.size()));
                break;
            default:
                // Replaces one character and then cuts the text to any length from nothing to all
                // of it. The stored links are never empty, so the bounds passed to the generator
                // are above zero.
                input = stored.at(rng.bounded(stored.size()));
                input[rng.bounded(input.size())] = alphabet.at(rng.bounded(alphabet.size()));
                input.truncate(rng.bounded(input.size() + 1));
                break;
            }
            // Every sixteenth round uses a random key of 0 to 20 bytes, which covers refused,
            // short and long keys. Since 15 % 4 is 3, these rounds always fall on damaged real
            // links, where the key makes a difference.
            const QByteArray key = i % 16 == 15 ? randomBytes(rng, rng.bounded(21)) : ColumnKey;
            const QString text = aes_decoder(input, key);
            if (text.contains(QChar(0)))
                QFAIL(qPrintable(QStringLiteral("NUL in the result for input %1").arg(input)));
            if (!text.isEmpty())
                ++nonEmpty;
        }
        // The deciphering path itself was reached, not only the early exits.
        QVERIFY2(nonEmpty > 10000, qPrintable(QString::number(nonEmpty)));
    }

    // The helpers keep no shared state: threads deciphering at once agree
    // with one thread doing it alone.
    void helpersRunOnManyThreads()
    {
        QStringList links;
        QStringList stored;
        for (int i = 0; i < 400; ++i) {
            // arg() fills each occurrence of the lowest-numbered marker, so both %1 take the
            // number while %20 stays in the text: i = 7 ends in "Lied%207".
            links << QStringLiteral("https://example.org/item/%1?title=Lied%20%1").arg(i);
            stored << aes_encoder(links.last(), ColumnKey);
        }
        // Gets its four elements before any thread starts. Each thread appends only to its own
        // list and the vector is never resized, so no lock is needed.
        std::vector<QStringList> results(4);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // The thread number is captured by value because the loop goes on changing t;
            // everything else is captured by reference and must outlive the threads.
            threads.emplace_back([&, t] {
                for (int round = 0; round < 5; ++round)
                    for (const QString &s : stored)
                        results[size_t(t)] << aes_decoder(s, ColumnKey);
            });
        }
        // All threads are joined before any result is compared. A failing QCOMPARE returns from
        // the function, and destroying a std::thread that is still joinable would end the program.
        for (std::thread &thread : threads)
            thread.join();
        for (const QStringList &result : results) {
            QCOMPARE(result.size(), 5 * links.size());
            // Each list holds the 400 links five times in order; round 2, for example, covers
            // entries 800 to 1199. Comparing slices catches wrong order as well as wrong text.
            for (int round = 0; round < 5; ++round)
                QCOMPARE(result.mid(round * links.size(), links.size()), links);
        }
    }
};

// The moc file included after this line holds the meta-object code that Q_OBJECT needs. Because
// the class is defined in a .cpp file, the include has to come after it.
SONGVANE_TEST_MAIN(TestAes)
#include "tst_aes.moc"
