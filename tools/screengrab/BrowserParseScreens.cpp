/*
 * Shows the browser's parse panel in three states for screenshots: as first built, with a full
 * answer, and after a failure. panelWindow builds the window and lets a callback change the panel
 * before it is shown; the callbacks call the panel's onParseUtubedlUrl directly with a made-up
 * reply instead of starting a parse. sampleAnswer writes that reply as JSON and, on the way,
 * cachedThumbnail stores the picture it names, so the picture is on disk before the panel reads
 * the address.
 */
#include "tools/screengrab/BrowserParseScreens.h"

#include "browser/WebParseWd.h"
#include "core/StoragePath.h"

#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QtTest>

#include <cstdio>
#include <functional>

namespace {

// A 16:9 thumbnail of our own in the thumbnail cache under the URL, as if
// fetched before: a stage with two lights.
QString cachedThumbnail()
{
    // Names under .invalid are reserved and never resolve, so the picture can only come from the
    // cache.
    const QString url = QStringLiteral("http://thumbnails.invalid/browser-parse-stage.png");
    QImage picture(QSize(640, 360), QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 360);
    sky.setColorAt(0, QColor(30, 40, 90));
    sky.setColorAt(1, QColor(150, 60, 90));
    painter.fillRect(picture.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 230, 160));
    painter.drawEllipse(QPointF(200, 110), 40, 40);
    painter.drawEllipse(QPointF(440, 110), 40, 40);
    painter.setBrush(QColor(40, 30, 30));
    painter.drawRect(QRectF(0, 270, 640, 90));
    // The painter has to let go of the image before it is saved.
    painter.end();
    // The path is derived from the same address that is returned, which is how the picture is
    // found again. The format is named, so the path's ending does not decide it.
    picture.save(StoragePath::urlSnapshotPath(url), "PNG");
    return url;
}

QString sampleAnswer()
{
    auto video = [](const char *note, const char *size, bool hd) {
        return QJsonObject{{"ext", "mp4"}, {"fileSize", size}, {"formatNote", note},
                           {"url", QStringLiteral("https://media.invalid/v/%1").arg(QLatin1String(note))},
                           {"hd", hd}, {"audio_exist", false}, {"orgin_audio_url", "https://media.invalid/a/140"}};
    };
    auto audio = [](const char *note, const char *ext, const char *size) {
        return QJsonObject{{"ext", ext}, {"fileSize", size}, {"formatNote", note},
                           {"url", QStringLiteral("https://media.invalid/a/%1").arg(QLatin1String(note))},
                           {"hd", false}};
    };
    const QJsonObject data{
        {"videos", QJsonArray{video("1080p", "48.2MB", true), video("720p", "24.9MB", true),
                              video("480p", "12.3MB", false), video("360p", "8.1MB", false)}},
        {"audios", QJsonArray{audio("160k", "webm", "3.9MB"), audio("128k", "m4a", "3.2MB")}},
        {"images", QJsonArray()},
        {"subtitles", QJsonArray{QJsonObject{{"abbr", "de"}, {"showname", "Deutsch"}, {"url", "https://subs.invalid/de"}},
                                 QJsonObject{{"abbr", "en"}, {"showname", "English"}, {"url", "https://subs.invalid/en"}}}},
        {"info", QJsonObject{{"title", "Harbour Lights - the harbour at dusk, filmed from the old lighthouse pier"},
                             {"thumbnail", cachedThumbnail()},
                             {"duration", "03:25"},
                             {"view_count", "876"},
                             {"publishedAt", "2024-04-18"}}},
        {"meta", QJsonObject{{"artist", "Sample Band"}}}};
    // toJson() returns UTF-8 bytes, hence fromUtf8.
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", QJsonObject{{"error", "0000"}}}, {"data", data}}).toJson());
}

// A window holding a panel; `prepare` brings the panel into its view.
QWidget *panelWindow(const std::function<void(WebParseWd &)> &prepare)
{
    auto *host = new QWidget;
    host->setAttribute(Qt::WA_DeleteOnClose);
    // The grey reaches the window only, not the panel inside it.
    host->setObjectName(QStringLiteral("parsePanelHost"));
    host->setStyleSheet(QStringLiteral("#parsePanelHost { background: #E8E8E8; }"));
    auto *layout = new QHBoxLayout(host);
    layout->setContentsMargins(16, 16, 16, 16);
    auto *panel = new WebParseWd(host);
    // With the margins of 16 on both sides this makes the window 552 wide, whatever text the panel
    // holds.
    panel->setFixedWidth(520);
    layout->addWidget(panel);
    // An empty function counts as false, so the panel is then left as it was built.
    if (prepare)
        prepare(*panel);
    // Sized only after the callback, because the answer changes what the panel holds and so the
    // height it needs.
    host->adjustSize();
    host->show();
    if (!QTest::qWaitForWindowExposed(host))
        std::fprintf(stderr, "songvane-screens: the parse panel did not show\n");
    // Runs the event loop a little longer, so that pending layout and painting can finish before
    // the picture is taken.
    QTest::qWait(100);
    return host;
}

} // namespace

QWidget *browserParseLoading(MainWindow &)
{
    // No callback and so no reply: the panel stays in its starting state.
    return panelWindow({});
}

QWidget *browserParseAnswer(MainWindow &)
{
    return panelWindow([](WebParseWd &panel) {
        // The panel's own callback id is passed back, so the reply belongs to the request this
        // panel stands for.
        panel.onParseUtubedlUrl(panel.parseCallbackId, 200, sampleAnswer(), 0, 0);
        auto *snapshot = panel.findChild<QLabel *>(QStringLiteral("searchItemSnapshot"));
        // What the label shows right after the reply is taken as the placeholder, and any
        // different image counts as the thumbnail. This relies on the thumbnail being set later,
        // from the event loop that qWaitFor runs.
        const QImage placeholder = snapshot->pixmap(Qt::ReturnByValue).toImage();
        const bool arrived = QTest::qWaitFor(
            [snapshot, placeholder] { return snapshot->pixmap(Qt::ReturnByValue).toImage() != placeholder; }, 5000);
        if (!arrived)
            std::fprintf(stderr, "songvane-screens: the parse panel's thumbnail did not arrive\n");
    });
}

QWidget *browserParseFailed(MainWindow &)
{
    // Same entry point as the good answer, but with 500 and an empty body. No picture is expected,
    // so there is nothing to wait for.
    return panelWindow([](WebParseWd &panel) { panel.onParseUtubedlUrl(panel.parseCallbackId, 500, QString(), 0, 0); });
}
