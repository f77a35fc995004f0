/*
 * Keeps one origin per server in a single process-wide table, filled from the build's defaults on
 * first use. Reads copy a string out under the shared lock; the setters and reset() change entries
 * under the exclusive one.
 */
#include "core/Endpoints.h"

#include "EndpointDefaults.h"

#include <QReadWriteLock>
#include <QStringList>

// Server values index kEntries directly, so both must have the same length and the same order;
// only the length is checked here.
static_assert(sizeof(EndpointDefaults::kEntries) / sizeof(EndpointDefaults::kEntries[0])
                  == Endpoints::ServerCount,
              "cmake/Endpoints.cmake and Endpoints::Server disagree");

namespace {

struct Table
{
    QReadWriteLock lock;
    QStringList origins;

    Table() { fillDefaults(); }
    // Takes no lock itself: the constructor runs before the table is shared, and reset() already
    // holds the write lock.
    void fillDefaults()
    {
        origins.clear();
        for (const auto &entry : EndpointDefaults::kEntries)
            origins << trimmed(QString::fromUtf8(entry.origin));
    }
    static QString trimmed(QString origin)
    {
        while (origin.endsWith(QLatin1Char('/')))
            origin.chop(1);
        return origin;
    }
};

Table &table()
{
    static Table instance;
    return instance;
}

// ServerCount is refused as well, being one past the last row.
bool valid(Endpoints::Server server)
{
    return server >= 0 && server < Endpoints::ServerCount;
}

} // namespace

QString Endpoints::origin(Server server)
{
    if (!valid(server))
        return QString();
    QReadLocker locker(&table().lock);
    return table().origins.at(server);
}

void Endpoints::setOrigin(Server server, const QString &origin)
{
    if (!valid(server))
        return;
    QWriteLocker locker(&table().lock);
    table().origins[server] = Table::trimmed(origin);
}

void Endpoints::setAllOrigins(const QString &base)
{
    const QString root = Table::trimmed(base);
    // Held across the loop, so no read falls between two entries' changes.
    QWriteLocker locker(&table().lock);
    for (int i = 0; i < ServerCount; ++i)
        table().origins[i] = root + QLatin1Char('/') + QString::fromUtf8(EndpointDefaults::kEntries[i].prefix);
}

QString Endpoints::prefix(Server server)
{
    return valid(server) ? QString::fromUtf8(EndpointDefaults::kEntries[server].prefix) : QString();
}

void Endpoints::reset()
{
    QWriteLocker locker(&table().lock);
    table().fillDefaults();
}

int Endpoints::devServerPort()
{
    return EndpointDefaults::kDevServerPort;
}

QString Endpoints::pingHost()
{
    return QString::fromUtf8(EndpointDefaults::kPingHost);
}
