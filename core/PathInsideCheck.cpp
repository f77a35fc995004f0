#include "core/PathInsideCheck.h"

#include "core/FileHelpers.h"

#include <QDir>

bool PathInsideCheck::isInside(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty() || !QDir::isAbsolutePath(path) || !QDir::isAbsolutePath(folder))
        return false;
    const auto placeOf = [this](const QString &text) {
        auto known = m_places.constFind(text);
        if (known == m_places.constEnd())
            known = m_places.insert(text, resolved_path(text, true));
        return known.value();
    };
    // A path's last part is judged where it stands: its folder, followed to
    // the end, and the name. A last part that moves ("." or "..", or none
    // after a trailing "/") is walked with the rest.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringRef name = path.midRef(slash + 1);
    QString place;
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        place = resolved_path(path, false);
    } else {
        const QString above = placeOf(path.left(slash));
        place = (above == QLatin1String("/") ? above : above + QLatin1Char('/')) + name;
    }
    return place_is_inside(place, placeOf(folder));
}
