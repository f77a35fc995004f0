#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Software AES (FIPS-197) with 128/192/256-bit keys, the block modes ECB, CBC,
// CFB (whole 16-byte feedback) and OFB, and zero, PKCS#7 or ISO padding.
//
// Keys are taken as raw bytes: a longer key counts with its first key-size
// bytes only; a key exactly one byte short gets the historical schedule that
// the library's stored links depend on (see expandKey); a key shorter still
// gives empty results. The chaining modes need a 16-byte IV, otherwise the
// result is empty.
//
// An object holds only its settings, so it may be used from any one thread at
// a time; the static functions and the text helpers below run on any thread.
class QAESEncryption : public QObject
{
    Q_OBJECT

public:
    enum Aes { Aes128 = 0, Aes192 = 1, Aes256 = 2 };
    Q_ENUM(Aes)
    enum Mode { ModeEcb = 0, ModeCbc = 1, ModeCfb = 2, ModeOfb = 3 };
    Q_ENUM(Mode)
    enum Padding { PaddingZero = 0, PaddingPkcs7 = 1, PaddingIso = 2 };
    Q_ENUM(Padding)

    static QByteArray Crypt(Aes level, Mode mode, const QByteArray &rawText, const QByteArray &key,
                            const QByteArray &iv = QByteArray(), Padding padding = PaddingIso);
    // Deciphers without removing the padding; `padding` plays no part.
    static QByteArray Decrypt(Aes level, Mode mode, const QByteArray &rawText, const QByteArray &key,
                              const QByteArray &iv = QByteArray(), Padding padding = PaddingIso);
    static QByteArray ExpandKey(Aes level, Mode mode, const QByteArray &key);
    static QByteArray RemovePadding(const QByteArray &rawText, Padding padding);
    // The bytes as lower-case hexadecimal text, for diagnostics.
    static QByteArray printArray(const unsigned char *data, int length);

    explicit QAESEncryption(Aes level, Mode mode, Padding padding = PaddingIso);

    // Pads and enciphers rawText. Empty when the IV does not fit the mode or
    // the key is too short.
    QByteArray encode(const QByteArray &rawText, const QByteArray &key,
                      const QByteArray &iv = QByteArray()) const;
    // Deciphers rawText and leaves the padding in place. In ECB and CBC a
    // trailing partial block is ignored; in CFB and OFB it is deciphered as
    // far as it goes.
    QByteArray decode(const QByteArray &rawText, const QByteArray &key,
                      const QByteArray &iv = QByteArray()) const;
    QByteArray removePadding(const QByteArray &rawText) const;
    // The round keys, 16 bytes per round (176, 208 or 240 bytes); empty for a
    // key that is too short.
    QByteArray expandKey(const QByteArray &key) const;

private:
    Aes m_level;
    Mode m_mode;
    Padding m_padding;
};

// The stored form of a text (the library's link column): its UTF-8 bytes in
// base64, enciphered with AES-128 in ECB mode with ISO padding, in base64
// again. An empty text gives an empty text.
QString aes_encoder(QString text, QByteArray key);
// The reverse of aes_encoder. Text that was not made by aes_encoder with the
// same key gives whatever the deciphered bytes make, possibly empty.
QString aes_decoder(QString text, QByteArray key);
// aes_decoder for the cipher's bytes, the stored text's base64 already
// read.
QString aes_decipher(const QByteArray &cipher, QByteArray key);
