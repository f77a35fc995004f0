#include "core/PathInsideCheck.h"

#include "core/FileHelpers.h"

#include <QDir>
#include <QFileInfo>

bool PathInsideCheck::isInside(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty() || !QDir::isAbsolutePath(path) || !QDir::isAbsolutePath(folder))
        return false;
    const auto placeOf = [this](const QString &text) {
        auto known = m_places.constFind(text);
        if (known == m_places.constEnd()) {
            // A folder that is there has its real path for its place: the
            // walk part by part comes to the same, a look at each part
            // for each part before it.
            QString place = QFileInfo(text).canonicalFilePath();
            if (place.isEmpty())
                place = resolved_path(text, true);
            known = m_places.insert(text, place);
        }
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
