#pragma once

#include <QObject>
#include <QString>
#include <QVector>

class LanguageNotify;
class QTranslator;

// Owns the application's one translator. changeLanguage() loads the
// compiled-in translation ":/ts/<code>.qm", installs it and asks every
// registered LanguageNotify to set its texts again. The ten codes of the
// language ring are walked by changeNextLanguage()/changePrevLanguage().
// GUI thread only; created on first use and never destroyed.
class LinkTranslatorManage : public QObject
{
    Q_OBJECT
public:
    static LinkTranslatorManage *Instance();

    // The codes of the interface's languages, the ones its menu offers
    // ("en", "it", ..., "zh-cn", "zh-tw"). Only these are taken from a page
    // or stored.
    static const QVector<QString> &interfaceLanguages();
    static bool isInterfaceLanguage(const QString &code);

    // Loads and installs the language of `code` ("en" when empty) and notifies
    // the listeners. A code without a translation file changes nothing.
    void changeLanguage(const QString &code);
    QString currentLanguage() const;
    QString changeNextLanguage();
    QString changePrevLanguage();

    void addLanguageNotifyWidget(LanguageNotify *w);
    // Removes the first registration of `w`; nothing when absent.
    void removeLanguageNotifyWidget(LanguageNotify *w);
    void notify();
    // Destroys the translator; a later changeLanguage() makes a new one.
    void release();

private:
    friend class LanguageNotify;

    struct Listener
    {
        LanguageNotify *widget;
        quint64 serial;   // tells a registration apart from a later one at the same address
    };

    explicit LinkTranslatorManage(QObject *parent = nullptr);
    void forgetLanguageNotifyWidget(LanguageNotify *w);
    bool isRegistered(quint64 serial) const;

    static LinkTranslatorManage *gLinkTranslatorManageIns;

    QTranslator *m_translator = nullptr;
    QVector<Listener> m_listeners;
    QString m_currentLanguage;
    QVector<QString> m_languages;
    quint64 m_nextSerial = 0;
};
