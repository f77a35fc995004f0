#include "downloads/RowPopups.h"

#include "core/OutsidePicture.h"
#include "core/SystemHelpers.h"
#include "widgets/BaseDialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDateTime>
#include <QDesktopWidget>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace RowPopups {

namespace {
const char kSelectedRule[] = "QListWidget::item:selected { background: #f7f7f7; }";

// Runs `work` (which reads the picture file at `path`) on the shared picture
// thread and keeps what it made in the pixmap cache, under `kind` and the
// file's path, modification time and size: a file read before and unchanged
// since is not read again, and `done` gets its picture at once. A missing
// file gets a null picture at once.
void cachedFileLater(const QString &path, const QString &kind, QObject *context, std::function<QImage()> work,
                     std::function<void(const QPixmap &)> done)
{
    const QFileInfo file(path);
    if (!file.exists()) {
        done(QPixmap());
        return;
    }
    const QString key = QStringLiteral("%1:%2:%3:%4")
                            .arg(kind, path, QString::number(file.lastModified().toMSecsSinceEpoch()),
                                 QString::number(file.size()));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) {
        done(cached);
        return;
    }
    OutsidePicture::later(context, std::move(work), [key, done = std::move(done)](const QImage &made) {
        const QPixmap picture = QPixmap::fromImage(made);
        if (!picture.isNull())
            QPixmapCache::insert(key, picture);
        done(picture);
    });
}
} // namespace

QPoint shiftFromRightEdge(const QPoint &anchor)
{
    QPoint point = anchor;
    if (point.x() > QApplication::desktop()->geometry().right() - kMenuWidth)
        point.rx() -= kMenuWidth;
    return point;
}

QPoint keepInside(const QPoint &topLeft, const QSize &size, const QRect &available)
{
    QPoint point = topLeft;
    if (point.x() + size.width() > available.right())
        point.setX(available.right() - size.width());
    if (point.y() + size.height() > available.bottom())
        point.setY(available.bottom() - size.height());
    return point;
}

QRect availableArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void showMenuAt(BaseDialog *menu, const QPoint &topLeft)
{
    const QRect card = menu->frameGeometry();
    const QPoint margin = card.topLeft() - menu->pos();
    const QPoint placed = keepInside(topLeft, card.size(), availableArea());
    menu->move(placed - margin);
    menu->show();
    menu->setFocus();
}

void setMenuCardSize(BaseDialog *menu, QWidget *card, int width, int height)
{
    // The shadow border is as wide on every side.
    const QPoint margin = menu->frameGeometry().topLeft() - menu->pos();
    card->setFixedSize(width, height);
    menu->setFixedSize(width + 2 * margin.x(), height + 2 * margin.y());
}

QPushButton *addEntry(QBoxLayout *layout, QWidget *parent, const QString &objectName)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(button);
    return button;
}

QPixmap letterboxed(const QPixmap &picture)
{
    return QPixmap::fromImage(letterboxed(picture.toImage()));
}

QImage letterboxed(const QImage &picture)
{
    return letterboxed_image(picture, QSize(kSnapshotWidth, kSnapshotHeight));
}

void letterboxedFileLater(const QString &path, QObject *context, std::function<void(const QPixmap &)> done)
{
    // Read just large enough to cover the canvas's height (a wide picture
    // is cut at the sides).
    cachedFileLater(
        path, QStringLiteral("row-letterbox"), context,
        [path] {
            return letterboxed(OutsidePicture::read(path, QSize(kSnapshotWidth, kSnapshotHeight),
                                                    OutsidePicture::Fit::Covering));
        },
        std::move(done));
}

void pictureFileLater(const QString &path, const QSize &shownAt, QObject *context,
                      std::function<void(const QPixmap &)> done)
{
    // The size is part of the kind: the same file shown at another size is
    // another picture.
    const QString kind = QStringLiteral("row-picture:%1x%2").arg(shownAt.width()).arg(shownAt.height());
    cachedFileLater(
        path, kind, context, [path, shownAt] { return OutsidePicture::read(path, shownAt); }, std::move(done));
}

void showFileLater(QLabel *label, int *ticket, const QString &path, const QSize &shownAt,
                   std::function<void()> unreadable, std::function<void()> shown)
{
    const int mine = ++*ticket;
    auto show = [label, ticket, mine, unreadable = std::move(unreadable),
                 shown = std::move(shown)](const QPixmap &picture) {
        if (*ticket != mine)
            return;
        if (!picture.isNull()) {
            label->setPixmap(picture);
            if (shown)
                shown();
        } else if (unreadable) {
            unreadable();
        }
    };
    // The label is the context: with it gone (and its owner with it), the
    // ticket is never looked at.
    if (shownAt.isValid())
        pictureFileLater(path, shownAt, label, std::move(show));
    else
        letterboxedFileLater(path, label, std::move(show));
}

void highlightSelectionLater(QWidget *row, QWidget *owner, bool append)
{
    QPointer<QWidget> target = owner;
    QTimer::singleShot(20, row, [target, append]() {
        if (!target)
            return;
        const QString rule = QString::fromLatin1(kSelectedRule);
        target->setStyleSheet(append ? target->styleSheet() + rule : rule);
    });
}

} // namespace RowPopups
