/*
 * Adds an application to the macOS session's login items and removes it again. Both entry points
 * open a LoginItemSession from a UTF-8 path, return silently when it is not open, and then work on
 * the list by URL. What CoreFoundation hands over to own is put in a CFHolder, so early returns
 * release it too.
 */
#include "platform/LoginItem.h"

#include <QCoreApplication>
#include <QDir>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreServices/CoreServices.h>

// The session login-item list is only offered through these deprecated calls.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"

namespace {

// A CoreFoundation object released when it leaves scope.
template <typename T>
class CFHolder
{
public:
    explicit CFHolder(T ref = nullptr) : m_ref(ref) {}
    ~CFHolder() { if (m_ref) CFRelease(m_ref); }
    // Two holders of one reference would release it twice.
    CFHolder(const CFHolder &) = delete;
    CFHolder &operator=(const CFHolder &) = delete;
    T get() const { return m_ref; }
    explicit operator bool() const { return m_ref != nullptr; }

private:
    T m_ref;
};

CFURLRef createApplicationUrl(const char *path)
{
    CFHolder<CFStringRef> string(CFStringCreateWithCString(kCFAllocatorDefault, path, kCFStringEncodingUTF8));
    if (!string)
        return nullptr;
    // The last argument states that the path is a directory, as an application bundle is. The
    // caller owns the URL.
    return CFURLCreateWithFileSystemPath(kCFAllocatorDefault, string.get(), kCFURLPOSIXPathStyle, true);
}

// The application's URL and the session's login-item list, both open or
// the session is not usable.
struct LoginItemSession
{
    explicit LoginItemSession(const char *path)
        : url(createApplicationUrl(path))
        , list(url ? LSSharedFileListCreate(nullptr, kLSSharedFileListSessionLoginItems, nullptr) : nullptr)
    {
    }
    bool isOpen() const { return url && list; }

    // Must stay declared before `list`: members are initialised in this order, and the list is
    // opened only if the URL exists.
    CFHolder<CFURLRef> url;
    CFHolder<LSSharedFileListRef> list;
};

} // namespace

QString loginItemApplicationPath()
{
    // The executable lies in <bundle>/Contents/MacOS.
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath();
}

extern "C" void addToLoginItems(const char *path)
{
    const LoginItemSession session(path);
    if (!session.isOpen())
        return;
    // The inserted item comes back retained, so it is held just to be released.
    CFHolder<LSSharedFileListItemRef> item(LSSharedFileListInsertItemURL(
        session.list.get(), kLSSharedFileListItemLast, nullptr, nullptr, session.url.get(), nullptr, nullptr));
}

extern "C" void deleteAppFromLoginItem(const char *path)
{
    const LoginItemSession session(path);
    if (!session.isOpen())
        return;
    UInt32 seed = 0;
    // Removing an item changes the list but not this copy, so the indexes below stay valid.
    CFHolder<CFArrayRef> snapshot(LSSharedFileListCopySnapshot(session.list.get(), &seed));
    if (!snapshot)
        return;
    const CFIndex count = CFArrayGetCount(snapshot.get());
    for (CFIndex i = 0; i < count; ++i) {
        // Borrowed from the snapshot, so it gets no holder.
        auto item = static_cast<LSSharedFileListItemRef>(const_cast<void *>(CFArrayGetValueAtIndex(snapshot.get(), i)));
        CFURLRef resolved = nullptr;
        if (LSSharedFileListItemResolve(item, 0, &resolved, nullptr) != noErr || !resolved)
            continue;
        CFHolder<CFURLRef> resolvedHolder(resolved);
        // The loop goes on after a match, which removes duplicate entries as well.
        if (CFEqual(resolved, session.url.get()))
            LSSharedFileListItemRemove(session.list.get(), item);
    }
}

#pragma clang diagnostic pop
