#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <QVector>

#include <functional>

// Free helpers for the file system, the desktop and the clipboard. None of
// them reports an error beyond its result; all but the clipboard helpers may
// be called from any thread.

// A file name, relative to `folder`, that does not exist there yet. `folder`
// must end with "/"; `name` may start with "music/" or "video/" and may hold
// further "/"-separated sub-folders; `extension` carries its leading point
// (".mp3"); a "/" in it is dropped, so that the name stays in the folder.
// Taken names get "(1)", "(2)", ... before the extension.
// Every part of the path is kept within the file system's name limit of 255
// bytes (UTF-8), the file name together with its "(n)" and extension; long
// parts are cut at a character boundary. With `taken`, a name whose full
// path it answers true for counts as taken too (a file being written).
QString generate_not_duplication_filename(const QString &folder, const QString &name,
                                          const QString &extension,
                                          const std::function<bool(const QString &path)> &taken = {});

// Whether `path` names something inside `folder` (not the folder itself),
// the way the file system resolves it: "." and ".." are taken step by step
// and every folder on the way that exists is followed to its real place
// (links included); the last part of `path` is judged where it stands, so a
// link inside the folder counts as inside. Both must be absolute paths;
// false otherwise. Every path we write or remove on behalf of a request, a
// task or a library row is checked here against the folder it belongs in.
bool path_is_inside(const QString &path, const QString &folder);
// The two halves of path_is_inside(), for a caller that asks about many
// paths (PathInsideCheck): the place the file system finds for an absolute
// path ("." and ".." taken in order, every part on the way that exists
// followed to its real place; the last part too only with `followLast`),
// and whether a place lies inside a folder's place (resolved_path(folder,
// true)).
QString resolved_path(const QString &path, bool followLast);
bool place_is_inside(const QString &place, const QString &folderPlace);

// Whether `ext` can be a file extension of ours: 1 to 5 ASCII letters or
// digits, without the point ("mp3", "m3u8", "M4A").
bool is_file_extension(const QString &ext);

// The longest name a file system takes for one path part, in UTF-8 bytes.
constexpr int kMaxFileNameBytes = 255;
// `name` cut at a character boundary (never inside a surrogate pair or
// between a character and its combining marks) so that its UTF-8 form takes
// at most `maxBytes` bytes; unchanged when it fits.
QString fit_name_to_bytes(const QString &name, int maxBytes);

// MD5 of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
QString md5(const QString &text);

// Writes `content` to `path` as a whole or not at all: a working file beside
// it (core/WorkingFile), flushed to the disk, renamed over the old one, which
// gives it its permissions, owner (where we may set it) and extended
// attributes. A symbolic link at `path` is never followed: the new file takes
// the link's place, and the file the link names is left as it is.
// Every file the application writes for itself goes through here. False,
// with the reason in *error when given, if anything failed, or when the old
// file is one its user may not write; the old file is then unchanged.
bool save_file_atomically(const QString &path, const QByteArray &content, QString *error = nullptr);
// The same for cache files, which are made again when missing: the file is
// still replaced whole or not at all, but without waiting until the disk has
// it, which costs milliseconds per file. A power cut may lose the new file.
bool save_cache_file_atomically(const QString &path, const QByteArray &content,
                                QString *error = nullptr);

// Puts the content of `newFile` in the place of `target` (a user's file that
// we rewrite, such as a tagged audio file). The content is copied into a
// temporary file beside `target`, which takes over the original's permissions
// and replaces it in one rename once every byte is written, flushed and
// counted. So `target` is at every moment either the original or the complete
// new file, also when `newFile` lies on another file system and the copy
// fails part way (a full disk). `newFile` is removed either way; false, with
// the reason in *error when given, when `target` was left as it was.
bool replace_file_with(const QString &newFile, const QString &target, QString *error = nullptr);

// One change of a file's content made while it is copied, in the offsets of
// the original: the `removed` bytes from `offset` on give way to `inserted`.
struct FileSplice
{
    qint64 offset = 0;
    qint64 removed = 0;
    QByteArray inserted;
};

// Gives, for the original at the path it is handed (which it only reads),
// the whole change as splices in the order of their offsets, not
// overlapping; false when it cannot.
using FileSplicer = std::function<bool(const QString &original, QVector<FileSplice> *splices)>;

// Changes a user's file (an audio file whose tags we rewrite) as a whole or
// not at all: its content is copied into a working copy beside it (a
// WorkingFile: same folder, so the same file system), `edit` changes that
// copy through its path, and the copy, given the original's permission
// bits, owner (where we may set it) and extended attributes and flushed to
// the disk, then takes the place of `target` in one rename. With `splicer`,
// which may tell the change as splices of the original (so that a large
// file is read and written once), the working copy is written with the
// splices applied and `edit` is not called; when the splicer says false,
// the file is copied and edited as above.
// A symbolic link is followed: the file it names is replaced, the link
// stays. A file its user may not write is refused before anything is done.
// Just before the rename the file's size, modification and change times and
// inode are compared with what they were before it was copied: a file that
// changed meanwhile (another program saved it, it was still being copied
// in) is kept as it is now. Working files of the folder that no write holds
// any more are removed first. False, with the reason in *error when given,
// when the copy, the edit or the rename failed or the file changed: `target`
// is then left as it was (or as another program made it) and the working
// copy is gone. `check`, when given, looks at the finished working copy
// (edited or spliced) before it takes the place of `target`: false, with
// its reason, refuses the change and leaves `target` as it was. Any thread.
using WorkingCopyCheck = std::function<bool(const QString &workingCopy, QString *why)>;
bool edit_file_atomically(const QString &target, const std::function<bool(const QString &workingCopy)> &edit,
                          QString *error = nullptr, const FileSplicer &splicer = FileSplicer(),
                          const WorkingCopyCheck &check = WorkingCopyCheck());

// Addresses from outside the program (the client configuration, a server's
// answer, a web page, a result row) reach the desktop only through here:
// only http and https go to the browser; a local file, a share, another
// program's scheme or an empty address is refused with a log line. True
// when the desktop took the address.
bool open_url(const QString &link);
bool open_outside_url(const QUrl &url);
// Whether an address from outside is a web address: valid, http or https
// (any letter case), with a host. The one test for every address that is
// opened, fetched or loaded into a view; anything else (a local file, a
// share, another program's scheme) may name something on this machine.
bool is_web_address(const QUrl &url);
bool is_web_address(const QString &address);
// A "mailto:" link to a support address from the configuration, with our own
// fields (subject, body) when given. Only a plain address is taken (one "@",
// none of ? & % , ; < > " or white space): some mail programs attach the
// files that a link's fields name. True when the desktop took the link.
bool open_mail_to(const QString &address, const QUrlQuery &fields = QUrlQuery());
// The link open_mail_to() opens; empty (with the refusal logged) when the
// address is not a plain address.
QUrl mail_to_url(const QString &address, const QUrlQuery &fields = QUrlQuery());
// A "mailto:" link a page of ours hands on: a plain address and nothing else.
bool open_mail_link(const QUrl &url);
bool is_plain_mail_address(const QString &address);
// Test seam: the desktop call behind the openers above
// (QDesktopServices::openUrl when empty). GUI thread.
using DesktopUrlOpener = std::function<bool(const QUrl &)>;
void set_desktop_url_opener(DesktopUrlOpener opener);

// Hand the user's own folder or file to the desktop's default handler
// (through the desktop opener above).
void open_file_folder(QString path);
// A file of the kinds the client downloads (media_formats::
// kOpenableExtensions, judged by its name and, for a link, by the file it
// names) goes to the desktop's default program; any other, whose
// extension a site may have chosen, would be run or shown by whatever the
// desktop registered for it: its folder opens instead, with a log line.
void open_file(QString path);
// Opens the folder that holds the file (the file itself is not selected).
void open_file_folder_and_select_file(QString path);

// Everything before the last "/" ("." for a bare file name).
QString file_dir(QString path);
// True for files and folders alike.
bool file_exists(QString path);
// True only when nothing is at the path while the folder that should hold it
// exists and can be listed. Under a folder that is missing or cannot be read
// (a drive not mounted yet, a share not connected) the file may still be
// there, so it is not known to be gone: false. False for "".
bool file_known_gone(const QString &path);

// The later of a folder's modification and status-change times, in
// milliseconds since the epoch: one look at the file system and no
// time-zone conversion. 0 when `path` is not a folder (or cannot be looked
// at). A folder's entries, its permissions and its kind all move it.
qint64 folder_stamp_ms(const QString &path);
// A PNG or JPEG picture whose header reads and that OutsidePicture would
// decode (its size within the pixel limit, its structure bounded). Decodes
// nothing: a file broken further on still passes.
bool is_png_file(QString path);
// Whether anything (folder or file) exists at the path; false for "".
bool dir_exists(const QString &path);
// True when the path already existed or was created with its parents.
bool mkpath_dir(QString path);
// Creates the path (with its parents) when nothing exists there; returns it.
QString check_and_makedir(const QString &path);
// Moves the file `source` to `target`, where nothing may exist yet (a
// symbolic link counts, also one that leads nowhere: nothing is written
// through it). A rename
// when both lie on one file system; otherwise (another file system, where a
// rename always fails) the content is copied into a temporary file beside
// `target`, flushed to the disk, its size compared with the source's, then
// renamed to `target`, and only then is the source removed. False, with the
// reason in *error when given, when `target` was not filled: the source is
// then as it was and no partial target is left. Any thread.
bool move_file_checked(const QString &source, const QString &target, QString *error = nullptr);
// The same for path + sub, joined with nothing in between; returns path + sub.
QString check_and_makedir_with_subdir(const QString &path, const QString &sub);
// Makes a file or folder we keep for the user private to the user: the
// group's and others' permission bits are removed (a folder of 0755 becomes
// 0700, a file of 0644 0600). A symbolic link is left alone, and so is what
// it names. False when the permissions could not be changed.
bool make_private(const QString &path);
// The same for `folder` and everything below it (links not followed).
// False when something could not be changed.
bool make_tree_private(const QString &folder);

QString system_picture_path();

// The system clipboard's text (clipboard mode, not the selection). GUI thread.
QString clipboard_text();
void clipboard_set_text(QString text);

// Lower-case country part of the system locale's name ("en_US" -> "us").
QString country_code();
