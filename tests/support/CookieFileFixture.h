#pragma once

#include <QList>
#include <QString>

// The web engine's cookie file, as its cookie store writes it: a "meta"
// table and the "cookies" table with the engine's columns (the store reads
// host_key, name and value).
namespace CookieFileFixture {

struct Row
{
    QString host;  // host_key: "x.b.c" for a host's own cookie, ".b.c" for a domain's
    QString name;
    QString value;
    QString path = QStringLiteral("/");
};

// Writes the file anew with the rows, in their order; false when it cannot
// be written.
bool write(const QString &path, const QList<Row> &rows);

} // namespace CookieFileFixture
