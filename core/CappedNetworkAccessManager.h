#pragma once

#include <QNetworkAccessManager>

class QNetworkReply;

// The network manager every request of the application goes through. Each
// reply it makes is watched: a reply whose body (as announced, or as it
// arrives) passes its cap is aborted at once and ends as a failed transfer
// (QNetworkReply::OperationCanceledError, the property "songvane_too_large"
// set), so a server that never stops sending cannot fill the memory. The
// received body is held to about the cap meanwhile: the reply stops reading
// from the network while its unread data reaches the cap.
//
// The cap is the manager's (kMaxReplyBytes unless given), or the one a
// request carries (setReplyCap()). It counts the bytes as they arrive: a
// request asks for the body as it is stored ("Accept-Encoding: identity"),
// so nothing is inflated past the cap before a check sees it. A reply
// stopped at its cap closes its connection.
//
// Only web addresses are fetched (is_web_address()): a request for any other
// (a file: address from a server's answer or a redirect) opens nothing and
// its reply ends as a failed transfer (QNetworkReply::ProtocolUnknownError)
// once the event loop runs. Callers need no check of their own.
class CappedNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    // Far above any answer of the account, configuration, lyrics,
    // advertisement, analytics and catalogue servers.
    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;
    // Pictures (covers, thumbnails).
    static constexpr qint64 kMaxPictureReplyBytes = 16 * 1024 * 1024;

    explicit CappedNetworkAccessManager(QObject *parent = nullptr, qint64 maxReplyBytes = kMaxReplyBytes);

    qint64 maxReplyBytes() const { return m_maxReplyBytes; }

    // The cap of the reply to this request, in place of the manager's.
    static void setReplyCap(QNetworkRequest &request, qint64 maxBytes);
    // True when `reply` was aborted for passing its cap.
    static bool wasTooLarge(const QNetworkReply *reply);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData = nullptr) override;

private:
    static void watch(QNetworkReply *reply, qint64 maxBytes);

    qint64 m_maxReplyBytes;
};
