#pragma once

#include <QHash>
#include <QString>

// path_is_inside() for many paths at a time: the folders on the way are
// looked up once per check instead of once per path. The answers are
// path_is_inside()'s as long as the folders do not change meanwhile, so a
// check is meant for one go over a list (a step of a removal), not to be
// kept. One thread.
class PathInsideCheck
{
public:
    bool isInside(const QString &path, const QString &folder);

private:
    // Resolved places by the text of a folder as written: the folders the
    // paths lie in (every part followed) and the folders they are checked
    // against.
    QHash<QString, QString> m_places;
};
