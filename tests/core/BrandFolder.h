#pragma once

#include "core/InitSkin.h"

#include <QFile>
#include <QTemporaryDir>

// A folder on disk laid out like the compiled-in brand resources, for feeding
// InitSkin() and SouceInfo::parse() files that are missing or broken.
class BrandFolder
{
public:
    QString path() const { return m_dir.path(); }

    // Writes "<kind>_<brand>.json" (kind: info, color, url, source).
    bool write(const QString &kind, const QByteArray &bytes) const
    {
        QFile file(fileName(kind));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

private:
    QString fileName(const QString &kind) const
    {
        return QStringLiteral("%1/%2_%3.json").arg(m_dir.path(), kind, brandKey());
    }

    QTemporaryDir m_dir;
};
