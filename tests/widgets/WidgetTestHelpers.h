#pragma once

#include "core/ClientConfigCipher.h"
#include "lyrics/LRCUrlConfig.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTranslator>

// Small pieces the widget tests share.
namespace WidgetTestHelpers {

// A 16 x 16 picture of one colour, to tell icons apart by their colour.
inline QPixmap solid(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return pixmap;
}

inline QColor centreOf(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage().pixelColor(8, 8);
}

// Sends an event without arguments (Enter, Leave) straight to the widget.
inline void send(QWidget *widget, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(widget, &event);
}

// A pixmap as an image to compare. A shown picture and the resource it came
// from both go through this one conversion, so equal pictures compare equal
// whatever the processor's rounding of premultiplied pixels.
inline QImage imageOf(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

inline QImage shownImage(const QLabel *label)
{
    return imageOf(label->pixmap(Qt::ReturnByValue));
}

// The resource as a widget shows it: loaded into a pixmap first.
inline QImage resourceImage(const QString &path)
{
    return imageOf(QPixmap(path));
}

// A label's text colour as its style sheet sets it.
inline QColor textColour(QLabel *label)
{
    label->ensurePolished();
    return label->palette().color(QPalette::WindowText);
}

// Gives the application's client configuration exactly these members, as
// if the API server had sent them.
inline void setClientConfig(const QJsonObject &config)
{
    LRCUrlConfig *urls = LRCUrlConfig::Instance();
    urls->resetForTest();
    const QString data = ClientConfigCipher::encipher(
        QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact)));
    urls->parseConfig(QString::fromUtf8(QJsonDocument(QJsonObject{{"data", data}}).toJson()));
}

// A language that marks every text of one translation context with "[tr] ".
// Installing it sends every widget a language change.
class MarkingTranslator : public QTranslator
{
public:
    explicit MarkingTranslator(const char *context)
        : m_context(context)
    {
    }

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        if (qstrcmp(context, m_context) != 0)
            return QString();
        return QStringLiteral("[tr] ") + QString::fromUtf8(sourceText);
    }

    bool isEmpty() const override { return false; }

private:
    QByteArray m_context;
};

// Installs `translator` and delivers the language change it posts.
inline void switchLanguage(QTranslator *translator)
{
    QCoreApplication::installTranslator(translator);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

// Back to the source texts.
inline void switchBack(QTranslator *translator)
{
    QCoreApplication::removeTranslator(translator);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

} // namespace WidgetTestHelpers
