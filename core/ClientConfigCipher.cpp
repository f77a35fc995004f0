#include "core/ClientConfigCipher.h"

#include "core/NulTerminatedText.h"
#include "core/QAESEncryption.h"

namespace {
// Handed over as the bytes of the texts; the cipher takes the first 32 bytes
// of the 64-character key as its 256-bit key.
const QByteArray kKey = QByteArrayLiteral("a3c7e1b9d5f20846c1e9a7b3d5f70a3f5c6a8b0d2f4e6a8c0b2d4f6e8a1c3b57");
const QByteArray kIv = QByteArrayLiteral("7b2c9e4a1f6d3085");
} // namespace

namespace ClientConfigCipher {

QString decipher(const QString &data)
{
    if (data.isEmpty())
        return QString();
    const QByteArray cipherText = QByteArray::fromBase64(data.toUtf8());
    const QByteArray plain = QAESEncryption::RemovePadding(
        QAESEncryption::Decrypt(QAESEncryption::Aes256, QAESEncryption::ModeCbc, cipherText, kKey, kIv,
                                QAESEncryption::PaddingPkcs7),
        QAESEncryption::PaddingPkcs7);
    return utf8UpToNul(plain);
}

QString encipher(const QString &configuration)
{
    return QString::fromLatin1(QAESEncryption::Crypt(QAESEncryption::Aes256, QAESEncryption::ModeCbc,
                                                     configuration.toUtf8(), kKey, kIv,
                                                     QAESEncryption::PaddingPkcs7)
                                   .toBase64());
}

} // namespace ClientConfigCipher
