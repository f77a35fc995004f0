#pragma once

#include <QByteArray>
#include <QString>

// The vendor's servers send client configurations as a JSON reply whose
// "data" member is base64 of the configuration enciphered with AES-256 in CBC
// mode and PKCS#7 padding, under one fixed key and initialisation vector. The
// brand URL table's downloadable copy and the product's client configuration
// both use it.
namespace ClientConfigCipher {

// The deciphered configuration text (up to its first NUL byte), or "" when
// `data` is empty.
QString decipher(const QString &data);

// The inverse: the "data" text for a configuration. The development server and
// the tests answer with it.
QString encipher(const QString &configuration);

} // namespace ClientConfigCipher
