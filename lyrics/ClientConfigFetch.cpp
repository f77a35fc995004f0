/*
 * Turns an asynchronous POST into a blocking call: a local event loop runs until the manager's
 * finished signal or a single-shot timer quits it, and the outcome is then read from the reply's
 * error code.
 */
#include "lyrics/ClientConfigFetch.h"

#include "core/CappedNetworkAccessManager.h"
#include "core/NulTerminatedText.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

bool fetchClientConfig(const QUrl &url, const QByteArray &contentType, int timeoutMs, QString *text)
{
    QNetworkRequest request(url);
    if (!contentType.isEmpty())
        request.setRawHeader("Content-Type", contentType);
    // The manager lives for this attempt only; leaving it frees a reply that
    // is still under way.
    CappedNetworkAccessManager manager;
    QNetworkReply *reply = manager.post(request, QByteArray());

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // quit() has no effect on a loop that is not running yet, so entering the loop for a finished
    // reply could mean waiting out the whole timeout.
    if (!reply->isFinished())
        loop.exec();

    if (reply->error() != QNetworkReply::NoError)
        return false;
    *text = utf8UpToNul(reply->readAll());
    return true;
}
