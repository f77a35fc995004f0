#pragma once

// Gives the product's client configuration a product name, as the API
// server's enciphered answer would, for the engine's form posts that carry it.

#include "core/ClientConfigCipher.h"
#include "lyrics/LRCUrlConfig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

inline void setProductName(const QString &name)
{
    const QJsonObject configuration{{QStringLiteral("argProductName"), name}};
    const QJsonObject reply{
        {QStringLiteral("code"), QJsonObject{{QStringLiteral("error"), QStringLiteral("00000")}}},
        {QStringLiteral("data"),
         ClientConfigCipher::encipher(QString::fromUtf8(QJsonDocument(configuration).toJson(QJsonDocument::Compact)))}};
    LRCUrlConfig::Instance()->parseConfig(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
}
