#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Gives every request a fixed set of browser-like request headers (client
// hints, language, cache), replacing values of the same name. The
// application installs it on no profile. It touches only the request it is
// handed, so any thread the engine calls it on will do.
class LUrlRequestInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    explicit LUrlRequestInterceptor(QObject *parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    // The headers in the order they are set.
    static QList<QPair<QByteArray, QByteArray>> headers();
};
