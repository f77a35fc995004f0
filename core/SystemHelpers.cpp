/*
 * Gathers stand-alone helpers for network fetches, the login item, system and disk queries, JSON,
 * fonts, pictures, colour text and line wrapping. The blocking path runs through fetchWaiting(),
 * which geCityInfo() and download_image_sync() share; requestCityInfo() gets the same city data by
 * callback instead and reads it with the same parser. The little state kept between calls is two
 * time limits, a login-item path and a replacement disk check, each with its own setter, so a
 * setter must run before the call it is to affect. Failures are reported through return values or
 * empty results, not exceptions.
 */
#include "core/SystemHelpers.h"

#include "core/CappedNetworkAccessManager.h"
#include "core/Endpoints.h"
#include "core/FileHelpers.h"
#include "core/LinkTranslatorManage.h"
#include "core/QReplyTimeout.h"
#include "core/StoragePath.h"
#include "platform/LoginItem.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QOperatingSystemVersion>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTextLayout>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>

namespace {

// Both limits are in milliseconds. They are atomic so that a setter and a fetch may run on
// different threads; each request reads its limit once as it starts, so a change leaves running
// requests alone.
std::atomic<int> cityLookupTimeoutMs{10000};
std::atomic<int> imageDownloadTimeoutMs{10000};

// Set by tests only (GUI thread).
QString &loginItemPathOverride()
{
    // Empty means no override. Being local to the function, the string is constructed on first use
    // and does not depend on the order in which globals are initialised.
    static QString path;
    return path;
}

// Text as UTF-8, up to its first NUL character.
QByteArray utf8UpToNul(const QString &text)
{
    // indexOf() gives -1 when there is no NUL, and the whole text is then used. With one, "{}", a
    // NUL and further characters still parse as "{}", where the JSON parser would reject the tail.
    const int nul = text.indexOf(QChar(0));
    return (nul < 0 ? text : text.left(nul)).toUtf8();
}

} // namespace

// Blocks the caller in a nested event loop until the reply finishes, the limit passes or the
// application quits. Other events of the calling thread are still delivered meanwhile, so on the
// GUI thread the caller can be entered again before this returns.
FetchResult fetchWaiting(const QUrl &url, int timeoutMs, qint64 maxBytes)
{
    // Manager and reply are freed here, in the calling thread: a pool thread
    // has no event loop that would ever run a deferred deletion.
    CappedNetworkAccessManager manager(nullptr, maxBytes);
    // Must be declared after the manager: the reply is the manager's child, so it has to be
    // destroyed first, or it would be deleted twice.
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    // The flag is set before abort(), because abort() emits finished() at once and so ends the
    // wait. The result can then tell a timeout from another cancelled transfer.
    QObject::connect(&timer, &QTimer::timeout, reply.get(), [&reply, &timedOut] {
        timedOut = true;
        if (reply->isRunning())
            reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The limit covers the whole transfer, not the gaps between bytes. The loop is entered only
    // for an unfinished reply: if finished() had already been emitted nothing would quit it, as
    // the timer aborts only a running reply.
    timer.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    timer.stop();
    // The wait also ends when the application quits; an unfinished reply
    // must not pass for a complete one.
    if (!reply->isFinished())
        reply->abort();

    FetchResult result;
    result.timedOut = timedOut;
    result.error = reply->error();
    result.errorString = reply->errorString();
    // On an error the body stays empty, so a partly received one is not passed on. Qt reports HTTP
    // statuses such as 404 as errors too.
    if (result.error == QNetworkReply::NoError)
        result.body = reply->readAll();
    return result;
}

void setCityLookupTimeout(int ms)
{
    cityLookupTimeoutMs = ms;
}

void setImageDownloadTimeout(int ms)
{
    imageDownloadTimeoutMs = ms;
}

// Turning off returns true whatever the removal did. Turning on returns whether the program's path
// is usable, not whether the registration succeeded.
bool auto_os_start_up(bool on)
{
    const QString program = loginItemPathOverride().isEmpty() ? loginItemApplicationPath() : loginItemPathOverride();
    // Kept in a named variable because constData() points into it and must stay valid during the
    // calls below.
    const QByteArray path = program.toUtf8();
    if (!on) {
        deleteAppFromLoginItem(path.constData());
        return true;
    }
    // addToLoginItems() logs a refusal.
    addToLoginItems(path.constData());
    return loginItemPathIsUsable(program);
}

// An empty path brings back the application's own path.
void set_login_item_path(const QString &path)
{
    loginItemPathOverride() = path;
}

QString os_version()
{
    QString version = QSysInfo::prettyProductName();
    const QString architecture = QSysInfo::currentCpuArchitecture();
    if (!architecture.isEmpty())
        version += QLatin1Char(' ') + architecture;
    return version;
}

QString get_os_version()
{
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    if (current.type() != QOperatingSystemVersion::MacOS)
        return QString();
    return QStringLiteral("%1.%2.%3").arg(current.majorVersion()).arg(current.minorVersion()).arg(current.microVersion());
}

bool isFreeSpaceEnough(qint64 bytesAvailable, qint64 bytesTotal)
{
    if (bytesTotal <= 0)
        return true;   // nothing known about the volume
    // A share of the volume, not an amount: 50 GB free of 1000 GB is 0.05 and too little, while 30
    // GB of 256 GB is about 0.117 and enough. Exactly a tenth is enough. The division is in
    // floating point because whole numbers would give 0 for any volume not entirely free.
    return double(bytesAvailable) / double(bytesTotal) >= 0.1;
}

namespace {
std::function<bool(const QString &)> &freeSpaceCheck()
{
    // An empty function means that the real volume is examined. No lock guards it, so it must not
    // be replaced while another thread may be checking.
    static std::function<bool(const QString &)> check;
    return check;
}
} // namespace

void set_free_space_check(std::function<bool(const QString &path)> check)
{
    freeSpaceCheck() = std::move(check);
}

// A replacement check decides alone and is asked even about an empty path. Otherwise whatever
// cannot be determined counts as enough space, so only a known shortage gives false.
bool check_disk_has_free_space(const QString &path)
{
    if (freeSpaceCheck())
        return freeSpaceCheck()(path);
    // No folder chosen: nothing to examine.
    if (path.isEmpty())
        return true;
    // The folder part of the path is examined, so a file that does not exist yet can be asked
    // about: "/a/b.mp4" looks at "/a".
    const QStorageInfo storage(QFileInfo(path).absoluteDir());
    qDebug() << storage.bytesTotal() << "bytes total" << storage.bytesAvailable() << "bytes available on"
             << storage.displayName();
    if (!storage.isValid())
        return true;
    return isFreeSpaceEnough(storage.bytesAvailable(), storage.bytesTotal());
}

bool is_show_quality(int kind, int value)
{
    static const int heights[] = {144, 240, 360, 480, 720, 1080, 1440, 2160, 4320};
    static const int bitRates[] = {320, 196, 128, 192};
    // Bit 2 is tested first and decides alone, so a kind of 3 is compared with the heights only:
    // (3, 1080) is true, (3, 320) false.
    if (kind & 2)
        return std::find(std::begin(heights), std::end(heights), value) != std::end(heights);
    if (kind & 1)
        return std::find(std::begin(bitRates), std::end(bitRates), value) != std::end(bitRates);
    return false;
}

// Returns 0 for a JSON object and -1 for anything else, a valid array included. On -1 the caller's
// object is left as it was; a null `out` just tests the text.
int parse_json(QString text, QJsonObject *out)
{
    // Text that does not parse gives a null document, which is neither.
    const QJsonDocument document = QJsonDocument::fromJson(utf8UpToNul(text));
    if (!document.isObject())
        return -1;
    if (out)
        *out = document.object();
    return 0;
}

// The counterpart for arrays with the same results: "[]" gives 0 and an empty array, "{}" gives
// -1.
int parse_json_array(QString text, QJsonArray *out)
{
    const QJsonDocument document = QJsonDocument::fromJson(utf8UpToNul(text));
    if (!document.isArray())
        return -1;
    if (out)
        *out = document.array();
    return 0;
}

QString loadFontFamilyFromFiles(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "Open font file error";
        return QString();
    }
    // Data that is not a font gives the id -1, which has no families, so the result is empty. A
    // loaded font stays registered with the application; only its first family name is returned.
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

QImage rounded_image(const QImage &image, int radius)
{
    // The format needs an alpha channel, since the corners outside the clip keep the transparent
    // fill.
    QImage rounded(image.size(), QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(image.size())), radius, radius);
    painter.setClipPath(clip, Qt::ReplaceClip);
    painter.drawImage(0, 0, image);
    return rounded;
}

// Scales the picture to the canvas's full height and centres it sideways, so the grey shows only
// at the left and right. A null picture or empty canvas gives a null image, which also keeps the
// division below from dividing by zero.
QImage letterboxed_image(const QImage &picture, const QSize &canvas)
{
    if (picture.isNull() || canvas.isEmpty())
        return QImage();
    // In 64 bits: a very wide picture times the canvas's height passes int.
    const int width = int(qint64(picture.width()) * canvas.height() / picture.height());
    QImage box(canvas, QImage::Format_RGB32);
    box.fill(QColor(QStringLiteral("#F7F7F7")));
    // A picture narrower than one pixel at that height leaves the canvas
    // grey.
    if (width > 0) {
        QPainter painter(&box);
        // A 300x600 picture on a 400x400 canvas becomes 200 wide and starts at x = 100. A 1600x900
        // one on 320x320 becomes 568 wide and starts at -124, so both sides are cut off.
        painter.drawImage((canvas.width() - width) / 2, 0,
                          picture.scaled(width, canvas.height(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return box;
}

// QPixmap belongs to the GUI thread; elsewhere use rounded_image().
QPixmap rounded_pixmap(const QPixmap &pixmap, int radius)
{
    return QPixmap::fromImage(rounded_image(pixmap.toImage(), radius));
}

QString hexToRgbaString(const QString &hex, float alpha)
{
    // Exactly "#" and six hexadecimal digits: no signs, blanks or prefixes
    // that a lenient number parser would let through.
    static const QRegularExpression form(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!form.match(hex).hasMatch())
        return QString();
    const int red = hex.midRef(1, 2).toInt(nullptr, 16);
    const int green = hex.midRef(3, 2).toInt(nullptr, 16);
    const int blue = hex.midRef(5, 2).toInt(nullptr, 16);
    // "#FF8000" with 0.5 gives "rgba(255, 128, 0, 0.5)". The alpha is written as given, without a
    // range check.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(red).arg(green).arg(blue).arg(QString::number(alpha));
}

void string_to_rgba(QString text, int &r, int &g, int &b, int &a)
{
    static const QRegularExpression form(QStringLiteral("rgba\\((\\d+),(\\d+),(\\d+),([\\d.]+)\\)"));
    // The pattern allows no blanks, so they are removed first; this lets it read text spaced as
    // hexToRgbaString() writes it.
    text.remove(QLatin1Char(' '));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        r = g = b = a = 0;
        qDebug() << "Invalid input string!";
        return;
    }
    r = match.capturedRef(1).toInt();
    g = match.capturedRef(2).toInt();
    b = match.capturedRef(3).toInt();
    a = int(match.capturedRef(4).toDouble());
}

// Returns an invalid QColor when the text does not match or a component is out of range, so
// callers can tell failure from black by isValid().
QColor rgba_to_qcolor(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        "rgba\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*([01]?(\\.\\d+)?)\\s*\\)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return QColor();
    bool ok = true;
    const int r = match.capturedRef(1).toInt(&ok);
    // Once a number fails to fit an int, the later ones are not converted, as a successful toInt()
    // would set `ok` back to true.
    const int g = ok ? match.capturedRef(2).toInt(&ok) : 0;
    const int b = ok ? match.capturedRef(3).toInt(&ok) : 0;
    // The alpha runs from 0 to 1 and is cut, not rounded: 0.5 gives 127. The pattern lets 1.5
    // through, but its 382 fails the range check.
    const int alpha = int(match.capturedRef(4).toDouble() * 255);
    const auto inRange = [](int v) { return v >= 0 && v <= 255; };
    if (!ok || !inRange(r) || !inRange(g) || !inRange(b) || !inRange(alpha))
        return QColor();
    return QColor(r, g, b, alpha);
}

namespace {
QUrl cityInfoUrl()
{
    return QUrl(Endpoints::origin(Endpoints::IpInfo) + QStringLiteral("/json"));
}

void readCityInfo(const QByteArray &body, QString &city, QString &country)
{
    // A body that is not a JSON object reads as an empty one, and a missing or non-text field as
    // an empty string, so both outputs are always overwritten.
    const QJsonObject info = QJsonDocument::fromJson(body).object();
    city = info.value(QStringLiteral("city")).toString();
    country = info.value(QStringLiteral("country")).toString();
}
} // namespace

// Waits for the answer. After a network error or timeout both strings keep the values the caller
// gave them.
void geCityInfo(QString &city, QString &country)
{
    const FetchResult result = fetchWaiting(cityInfoUrl(), cityLookupTimeoutMs);
    if (result.error != QNetworkReply::NoError) {
        qDebug() << "Network error:" << result.errorString;
        return;
    }
    readCityInfo(result.body, city, country);
}

// Returns at once; `done` runs at most once, and only after a reply without error. A failure is
// just logged, and an unreadable body arrives as two empty strings.
void requestCityInfo(QObject *context, std::function<void(const QString &city, const QString &country)> done)
{
    // The manager is the context's child: when the context goes (the
    // application object at exit), the manager goes and aborts the request.
    auto *manager = new CappedNetworkAccessManager(context);
    QNetworkReply *reply = manager->get(QNetworkRequest(cityInfoUrl()));
    // The limit counts from the request: a server that sends a byte now and
    // then must not hold it (and the manager) for the run.
    new QReplyTimeout(reply, cityLookupTimeoutMs);
    // A quit ends the request while the application object still exists:
    // the network thread lets go of the transfer before the process ends,
    // however long the application object itself lives on.
    if (QCoreApplication *application = QCoreApplication::instance()) {
        QObject::connect(application, &QCoreApplication::aboutToQuit, manager,
                         [manager, reply = QPointer<QNetworkReply>(reply)] {
            if (reply)
                reply->abort();
            // abort() has already run the finished handler below, which asked for a deferred
            // deletion. Deleting here as well is sound, since Qt drops an object's pending events
            // when it is destroyed, and no event loop needs to run again.
            delete manager;
        });
    }
    // The manager is the connection's context, so the handler cannot run once it is gone. It is
    // released with deleteLater() because it owns the reply whose signal is being delivered here.
    QObject::connect(reply, &QNetworkReply::finished, manager, [manager, reply, done = std::move(done)] {
        manager->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            qDebug() << "Network error:" << reply->errorString();
            return;
        }
        QString city;
        QString country;
        readCityInfo(reply->readAll(), city, country);
        done(city, country);
    });
}

QString getTranslate(QString key)
{
    QSettings settings(QCoreApplication::applicationDirPath() + QStringLiteral("/locale/")
                           + LinkTranslatorManage::Instance()->currentLanguage() + QStringLiteral(".ini"),
                       QSettings::IniFormat);
    // Must come before the first value is read, or Qt would not decode the file's non-ASCII text
    // as UTF-8. The file is opened anew on each call, so a language change takes effect at once;
    // an unknown key gives an empty string.
    settings.setIniCodec("UTF-8");
    return settings.value(QStringLiteral("Lang/%1").arg(key)).toString();
}

// Lets Qt lay the text out at `width` in the given font, then writes the breaks it chose into the
// text as newlines.
QString AdjustText(QString text, QFont font, int width)
{
    if (text.isEmpty())
        return QString();
    QTextLayout layout(text, font);
    QVector<QPair<int, int>> lines;   // start, length
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append(qMakePair(line.textStart(), line.textLength()));
    }
    layout.endLayout();

    QString result;
    for (int i = 0; i < lines.size(); ++i) {
        QString part = text.mid(lines[i].first, lines[i].second);
        // The blank at which a line was wrapped still belongs to that line, so one is cut: "one
        // two" wrapped after "one " gives "one", a newline and "two". The last line needs no cut,
        // as trimmed() takes its newline and outer blanks.
        if (i + 1 < lines.size() && part.endsWith(QLatin1Char(' ')))
            part.chop(1);
        result += part + QLatin1Char('\n');
    }
    return result.trimmed();
}

// Blocks until the picture is fetched and stored. `path` is set only on success, after the file is
// written; an empty body counts as a failure.
bool download_image_sync(const QString &url, QString &path)
{
    const FetchResult result =
        fetchWaiting(QUrl(url), imageDownloadTimeoutMs, CappedNetworkAccessManager::kMaxPictureReplyBytes);
    if (result.error != QNetworkReply::NoError || result.body.isEmpty())
        return false;

    // The picture goes beside the link's cached thumbnail, in the thumbnail
    // folder (which that lookup creates), under a name of its own.
    const QString folder = QFileInfo(StoragePath::urlSnapshotPath(url)).path();
    // A random name keeps repeated or simultaneous downloads of one link from overwriting each
    // other. Each call therefore leaves a new file.
    const QString file = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QLatin1Char('.') + QFileInfo(url).suffix();
    if (!save_file_atomically(file, result.body))
        return false;
    path = file;
    return true;
}
