#pragma once

#include <QApplication>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>

// In a namespace of their own: tests keep local classes of these names.
namespace TestSupport {

// Answers every modal window that comes up while it lives: notes its class
// and the text of its "msgText" label, calls `look` with it, then closes it.
class ModalAnswerer : public QObject
{
public:
    explicit ModalAnswerer(std::function<void(QWidget *)> look = [](QWidget *) {})
        : m_look(std::move(look))
    {
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            seen << QString::fromLatin1(modal->metaObject()->className());
            if (auto *label = modal->findChild<QLabel *>(QStringLiteral("msgText")))
                texts << label->text();
            m_look(modal);
            modal->close();
        });
        m_timer.start(5);
    }
    QStringList seen;
    QStringList texts;

private:
    QTimer m_timer;
    std::function<void(QWidget *)> m_look;
};

// Receives what the application hands to the desktop's URL handler for a
// scheme (QDesktopServices::setUrlHandler(scheme, &catcher, "openUrl")).
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void openUrl(const QUrl &url) { urls << url; }
};

} // namespace TestSupport
