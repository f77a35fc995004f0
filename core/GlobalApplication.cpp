/*
 * Takes the debug-mode language keys out of the event stream before their receivers get them. The
 * constructor settles the mode from the disk, so a folder override has to be set before it runs.
 * From then on notify() offers key presses to switchLanguage(), which changes the translator first
 * and then hands the resulting code to the follower, if one is set.
 */
#include "core/GlobalApplication.h"

#include "core/LinkTranslatorManage.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

#include <utility>

bool GlobalApplication::bDebugMode = false;

namespace {
// A local static is built on first use, so the setter works before the application object exists.
QString &debugFolderParent()
{
    static QString folder;
    return folder;
}

std::function<void(const QString &)> &webPagesLanguageFollower()
{
    static std::function<void(const QString &)> follower;
    return follower;
}
} // namespace

GlobalApplication::GlobalApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // applicationDirPath() needs the application object, which the base constructor has made by
    // now.
    const QString folder = debugFolderParent().isEmpty() ? QCoreApplication::applicationDirPath()
                                                         : debugFolderParent();
    bDebugMode = hasDebugFolder(folder);
}

GlobalApplication::~GlobalApplication() = default;

bool GlobalApplication::isDebugMode()
{
    return bDebugMode;
}

bool GlobalApplication::hasDebugFolder(const QString &folder)
{
    return QFileInfo(folder + QStringLiteral("/debug/")).isDir();
}

void GlobalApplication::setDebugFolderParent(const QString &folder)
{
    debugFolderParent() = folder;
}

void GlobalApplication::setWebPagesLanguageFollower(std::function<void(const QString &code)> follower)
{
    webPagesLanguageFollower() = std::move(follower);
}

bool GlobalApplication::notify(QObject *receiver, QEvent *event)
{
    // The type test must come first, since switchLanguage() casts the event to QKeyEvent
    // unchecked. When that returns false, the key goes on to its receiver.
    if (bDebugMode && event->type() == QEvent::KeyPress && switchLanguage(event))
        return true;
    return QApplication::notify(receiver, event);
}

bool GlobalApplication::switchLanguage(QEvent *event)
{
    const auto *key = static_cast<QKeyEvent *>(event);
    LinkTranslatorManage *translator = LinkTranslatorManage::Instance();
    QString code;
    switch (key->key()) {
    case Qt::Key_1:
        // Qt's control modifier is the Command key on macOS.
        if (!(key->modifiers() & Qt::ControlModifier))
            return false;
        code = QStringLiteral("en");
        translator->changeLanguage(code);
        break;
    case Qt::Key_F10:
        code = translator->changeNextLanguage();
        break;
    case Qt::Key_F9:
        code = translator->changePrevLanguage();
        break;
    default:
        return false;
    }
    // The web pages follow; before start-up has made the bridge there are none.
    if (const auto &follow = webPagesLanguageFollower())
        follow(code);
    return true;
}
