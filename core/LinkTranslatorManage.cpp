/*
 * Switches the interface's language at run time. A code given directly and a step round the ring
 * both end in changeLanguage(), which keeps a fixed order: load the new translator, take out the
 * old one, install, record the code, notify. Listeners stay in order of registration, each under
 * its own serial number, so notify() can cope with a list that changes during its walk. The state
 * has no lock: it belongs to the thread that first called Instance(), and the asserts compare
 * against that thread.
 */
#include "core/LinkTranslatorManage.h"

#include "core/LanguageNotify.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QTranslator>

#include <algorithm>

LinkTranslatorManage *LinkTranslatorManage::gLinkTranslatorManageIns = nullptr;

LinkTranslatorManage::LinkTranslatorManage(QObject *parent)
    : QObject(parent)
    , m_languages{QStringLiteral("en"), QStringLiteral("it"), QStringLiteral("de"), QStringLiteral("fr"),
                  QStringLiteral("pt"), QStringLiteral("pl"), QStringLiteral("sv"), QStringLiteral("es"),
                  QStringLiteral("nl"), QStringLiteral("ja")}
{
}

const QVector<QString> &LinkTranslatorManage::interfaceLanguages()
{
    // Wider than the ring set up in the constructor: "ko", "zh-cn" and "zh-tw" are only here, so
    // stepping to the next or previous language never selects them.
    static const QVector<QString> codes{
        QStringLiteral("en"), QStringLiteral("it"), QStringLiteral("de"),    QStringLiteral("fr"),
        QStringLiteral("pt"), QStringLiteral("pl"), QStringLiteral("es"),    QStringLiteral("ja"),
        QStringLiteral("ko"), QStringLiteral("zh-cn"), QStringLiteral("zh-tw"), QStringLiteral("sv"),
        QStringLiteral("nl")};
    return codes;
}

bool LinkTranslatorManage::isInterfaceLanguage(const QString &code)
{
    return interfaceLanguages().contains(code);
}

LinkTranslatorManage *LinkTranslatorManage::Instance()
{
    if (!gLinkTranslatorManageIns)
        gLinkTranslatorManageIns = new LinkTranslatorManage();
    return gLinkTranslatorManageIns;
}

void LinkTranslatorManage::changeLanguage(const QString &code)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // An empty code gives ":/ts/en.qm", "zh-cn" gives ":/ts/zh-cn.qm".
    const QString file = QStringLiteral(":/ts/%1.qm").arg(code.isEmpty() ? QStringLiteral("en") : code);

    // Only the file of exactly this code: the translator's own fallbacks
    // would take "pt_BR" for "pt". It is loaded into a new translator, so a
    // code without a file leaves the installed language as it is.
    if (!QFile::exists(file))
        return;
    auto *translator = new QTranslator(this);
    if (!translator->load(file)) {
        delete translator;
        return;
    }
    // The old translator leaves the application before it is destroyed;
    // the application's list never holds the same translator twice.
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
    }
    m_translator = translator;
    QCoreApplication::installTranslator(m_translator);
    // Recorded before notify(), so a listener that asks currentLanguage() gets the new code. An
    // empty code is stored as empty, although "en" was loaded.
    m_currentLanguage = code;
    notify();
}

QString LinkTranslatorManage::currentLanguage() const
{
    return m_currentLanguage;
}

QString LinkTranslatorManage::changeNextLanguage()
{
    const int i = m_languages.indexOf(m_currentLanguage);
    // From "ja", index 9 of 10, (9 + 1) % 10 wraps to 0, "en". A current language outside the
    // ring, or none yet, gives -1 and also starts at "en".
    const QString code = m_languages.at(i < 0 ? 0 : (i + 1) % m_languages.size());
    changeLanguage(code);
    return code;
}

QString LinkTranslatorManage::changePrevLanguage()
{
    const int i = m_languages.indexOf(m_currentLanguage);
    // Both index 0 and -1 (not in the ring) go to the last entry, "ja".
    const QString code = m_languages.at(i > 0 ? i - 1 : m_languages.size() - 1);
    changeLanguage(code);
    return code;
}

void LinkTranslatorManage::addLanguageNotifyWidget(LanguageNotify *w)
{
    Q_ASSERT(QThread::currentThread() == thread());
    m_listeners.append(Listener{w, m_nextSerial++});
}

void LinkTranslatorManage::removeLanguageNotifyWidget(LanguageNotify *w)
{
    Q_ASSERT(QThread::currentThread() == thread());
    const auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                                 [w](const Listener &l) { return l.widget == w; });
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

// Takes out every registration of `w`, where removeLanguageNotifyWidget() takes out one, so no
// entry is left pointing at it.
void LinkTranslatorManage::forgetLanguageNotifyWidget(LanguageNotify *w)
{
    Q_ASSERT(QThread::currentThread() == thread());
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                     [w](const Listener &l) { return l.widget == w; }),
                      m_listeners.end());
}

bool LinkTranslatorManage::isRegistered(quint64 serial) const
{
    return std::any_of(m_listeners.cbegin(), m_listeners.cend(),
                       [serial](const Listener &l) { return l.serial == serial; });
}

void LinkTranslatorManage::notify()
{
    Q_ASSERT(QThread::currentThread() == thread());
    // A listener may create or destroy other listeners while it sets its
    // texts: walk a copy and skip every registration that went away since.
    const QVector<Listener> listeners = m_listeners;
    for (const Listener &listener : listeners) {
        // The serial is compared, not the pointer: if listener 3 is destroyed and a new one
        // registers at the same address as 7, the copied entry 3 is skipped. Entry 7 is not in the
        // copy and is not called in this round.
        if (isRegistered(listener.serial))
            listener.widget->onLanguageChangedNotify();
    }
}

void LinkTranslatorManage::release()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
        // Without the null, a later changeLanguage() would remove and delete the destroyed
        // translator again. The current code and the listeners are kept.
        m_translator = nullptr;
    }
}
