#pragma once

#include "core/CappedNetworkAccessManager.h"

#include <QColor>
#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <functional>

class QUrl;

// Small platform and data chores shared by every subsystem. They keep no
// state; all are reentrant. geCityInfo() and download_image_sync() block the
// calling thread in a local event loop while their request runs.

// Adds the application to the login items (on) or removes it (off). False
// when switching on was refused because the program's path cannot be named
// by an entry (loginItemPathIsUsable()): nothing was added.
bool auto_os_start_up(bool on);
// Test seam: the program path auto_os_start_up() names from now on; empty
// goes back to the running program's.
void set_login_item_path(const QString &path);

// "<pretty product name> <cpu architecture>".
QString os_version();
// "major.minor.micro" on macOS, empty elsewhere.
QString get_os_version();

// False when the volume of `path`'s folder has less than 10 % of its space
// free; true otherwise, and when there is nothing to examine. With a test
// installed by set_free_space_check(), that test answers instead.
bool check_disk_has_free_space(const QString &path);
// The decision itself: exactly 10 % free passes.
bool isFreeSpaceEnough(qint64 bytesAvailable, qint64 bytesTotal);
// Test seam: the free-space test check_disk_has_free_space() asks from now
// on, given the folder asked about; an empty function goes back to the
// volume's real figures. GUI thread.
void set_free_space_check(std::function<bool(const QString &path)> check);

// kind: 2 video (heights), 1 music (bit rates).
bool is_show_quality(int kind, int value);

// 0 and *out set when `text` is a JSON object (array); -1 and *out untouched
// otherwise.
int parse_json(QString text, QJsonObject *out);
int parse_json_array(QString text, QJsonArray *out);

// Registers the font file (a resource such as ":/font/Poppins-Regular.ttf")
// and returns its first family; empty when it cannot be read or has none.
QString loadFontFamilyFromFiles(const QString &path);

// The picture with its corners cut round. GUI thread.
QPixmap rounded_pixmap(const QPixmap &pixmap, int radius);
// The same for a QImage (premultiplied ARGB); any thread.
QImage rounded_image(const QImage &image, int radius);
// The picture scaled to the canvas's height, keeping its aspect ratio, and
// centred on an opaque canvas of #F7F7F7: a narrow picture between grey
// bars, a wide one cut equally on both sides. A null picture, or an empty
// canvas, gives a null image. Any thread.
QImage letterboxed_image(const QImage &picture, const QSize &canvas);

// "#rrggbb" -> "rgba(r, g, b, alpha)"; empty for any other text.
QString hexToRgbaString(const QString &hex, float alpha);
// "rgba(r,g,b,a)" -> its numbers (a truncated); all 0 when it does not match.
void string_to_rgba(QString text, int &r, int &g, int &b, int &a);
// "rgba(r, g, b, a)" with a from 0 to 1 -> the colour; invalid otherwise.
QColor rgba_to_qcolor(const QString &text);

// Looks up the city and country of the public address with the IP-information
// service. Leaves both unchanged on a network error or when the time limit
// (10000 ms) runs out. Meant for a pool thread; blocks until done.
void geCityInfo(QString &city, QString &country);

// The same look-up without blocking: the request runs in the calling thread
// (which needs an event loop; the GUI thread) with the same time limit, and
// `done` is called there with the answer's city and country. `done` is never
// called on a network error, a time-out, or once `context` is gone; the
// request then simply ends with its context, or at the application's quit
// (aboutToQuit), so a quit never waits for it.
void requestCityInfo(QObject *context, std::function<void(const QString &city, const QString &country)> done);

// "Lang/<key>" of "<application folder>/locale/<current language>.ini".
QString getTranslate(QString key);

// The text broken into lines of at most `width` pixels in `font`, joined by
// "\n".
QString AdjustText(QString text, QFont font, int width);

// Fetches the picture at `url` (time limit 10000 ms) into a new file of the
// thumbnail folder and sets `path` to it. False, with `path` unchanged, on an
// error, an empty body, a time-out or a file that cannot be written.
bool download_image_sync(const QString &url, QString &path);

// The outcome of a GET that the calling thread waited for.
struct FetchResult
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    QByteArray body;        // only without an error
    bool timedOut = false;  // the time limit ran out (the reply was aborted)
};

// Sends GET to `url` with a network manager of its own and waits in a local
// event loop until the reply finishes or `timeoutMs` passes; then the reply
// is aborted. Any thread (a pool thread needs no event loop of its own).
// A body over `maxBytes` ends the reply as a failure.
FetchResult fetchWaiting(const QUrl &url, int timeoutMs,
                         qint64 maxBytes = CappedNetworkAccessManager::kMaxReplyBytes);

// Test seams for the two time limits above (milliseconds).
void setCityLookupTimeout(int ms);
void setImageDownloadTimeout(int ms);
