#include "core/CappedNetworkAccessManager.h"

#include "core/FileHelpers.h"
#include "core/RefusedNetworkReply.h"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

const QNetworkRequest::Attribute kCapAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 71);
const char kTooLargeProperty[] = "songvane_too_large";
const qint64 kReadMargin = 256 * 1024;

void stopTooLarge(QNetworkReply *reply, qint64 maxBytes)
{
    if (!reply->isRunning())
        return;
    qWarning().noquote() << "[network] the answer passes" << maxBytes << "bytes; dropped:"
                         << reply->url().toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    reply->setProperty(kTooLargeProperty, true);
    // abort() delivers finished() at once; the receivers see a failed
    // transfer with nothing to read.
    reply->abort();
}

} // namespace

CappedNetworkAccessManager::CappedNetworkAccessManager(QObject *parent, qint64 maxReplyBytes)
    : QNetworkAccessManager(parent), m_maxReplyBytes(maxReplyBytes)
{
}

void CappedNetworkAccessManager::setReplyCap(QNetworkRequest &request, qint64 maxBytes)
{
    request.setAttribute(kCapAttribute, maxBytes);
}

bool CappedNetworkAccessManager::wasTooLarge(const QNetworkReply *reply)
{
    return reply && reply->property(kTooLargeProperty).toBool();
}

QNetworkReply *CappedNetworkAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                         QIODevice *outgoingData)
{
    // Addresses come from servers' answers and their redirects: anything
    // but a web address could name a file of this machine (a file: address
    // is read at once, in this thread), so it is never handed on.
    if (!is_web_address(request.url())) {
        qWarning().noquote() << "[network] refused an address with the scheme"
                             << request.url().scheme().left(32);
        return new RefusedNetworkReply(op, request, this);
    }
    // Asked for as it is stored: a compressed answer would be inflated
    // before any check below sees it, a thousand bytes for every one that
    // came (a caller that names an encoding reads what arrives as it came).
    QNetworkRequest sent = request;
    if (!sent.hasRawHeader("Accept-Encoding"))
        sent.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, sent, outgoingData);
    const QVariant asked = request.attribute(kCapAttribute);
    watch(reply, asked.isValid() ? asked.toLongLong() : m_maxReplyBytes);
    return reply;
}

void CappedNetworkAccessManager::watch(QNetworkReply *reply, qint64 maxBytes)
{
    if (!reply || maxBytes <= 0)
        return;
    // The network thread stops taking data from the socket once the reply
    // holds about this much unread: without it, it would keep reading as
    // fast as the server sends, whatever the checks below decide later. The
    // margin lets the held data pass the cap (the stop comes a little before
    // the size set), so the check sees it.
    reply->setReadBufferSize(maxBytes + kReadMargin);
    // Connected before any receiver of the caller, so the check runs first.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            stopTooLarge(reply, maxBytes);
    });
    // Unread bytes: what a reader of the whole body would hold.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes] {
        if (reply->bytesAvailable() > maxBytes)
            stopTooLarge(reply, maxBytes);
    });
    // All bytes so far, for a reader that takes them as they come.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64) {
        if (received > maxBytes)
            stopTooLarge(reply, maxBytes);
    });
}
