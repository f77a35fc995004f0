#include "core/GlobalApplication.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

bool GlobalApplication::bDebugMode = false;

namespace {
QString &debugFolderParent()
{
    static QString folder;
    return folder;
}
} // namespace

GlobalApplication::GlobalApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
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

bool GlobalApplication::notify(QObject *receiver, QEvent *event)
{
    if (bDebugMode && event->type() == QEvent::KeyPress && switchLanguage(event))
        return true;
    return QApplication::notify(receiver, event);
}

bool GlobalApplication::switchLanguage(QEvent *event)
{
    const auto *key = static_cast<QKeyEvent *>(event);
    QString code;
    switch (key->key()) {
    case Qt::Key_1:
        if (!(key->modifiers() & Qt::ControlModifier))
            return false;
        code = QStringLiteral("en");
        // LinkTranslatorManage::Instance()->changeLanguage(code);  -- wired when the translations land
        break;
    case Qt::Key_F10:
        // code = LinkTranslatorManage::Instance()->changeNextLanguage();
        break;
    case Qt::Key_F9:
        // code = LinkTranslatorManage::Instance()->changePrevLanguage();
        break;
    default:
        return false;
    }
    // WebBridge::Instance()->changeLanguage(code);
    return true;
}
