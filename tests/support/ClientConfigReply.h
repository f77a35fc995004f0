#pragma once

#include "core/ClientConfigCipher.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The client configuration server's answer carrying `config`, enciphered as
// the server sends it (for `LRCUrlConfig::parseConfig`).
inline QString clientConfigReply(const QJsonObject &config)
{
    const QString plain = QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"data", ClientConfigCipher::encipher(plain)}})
                                 .toJson(QJsonDocument::Compact));
}
