#pragma once

#include <QString>

// The application's own picture caches: the thumbnails of links and the
// covers of songs. A text that is meant to name one of their files (a
// library row's snapshot, a record's cover) may have come from a site or a
// file, so it is checked here before anything opens it. Any thread.

// The folder of link thumbnails (StoragePath::urlSnapshotPath), with a
// trailing "/"; not created.
QString link_snapshot_folder();

// The folder of song covers (id3::url_snapshot_path), with a trailing "/";
// not created.
QString cover_snapshot_folder();

// Whether `path` names a regular file (links followed) inside one of the two
// folders, as path_is_inside() judges it. A pipe, a device, a folder or any
// file elsewhere is not one.
bool is_cached_snapshot(const QString &path);
