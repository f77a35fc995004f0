#pragma once

#include <QNetworkReply>

// The reply to a request that is never sent (an address that is no web
// address): it opens nothing, is finished from the start, and reports a
// failed transfer (QNetworkReply::ProtocolUnknownError) with nothing to read
// once the event loop runs, as any other failed reply does: receivers
// connected right after the request still get errorOccurred() and finished().
class RefusedNetworkReply : public QNetworkReply
{
    Q_OBJECT
public:
    RefusedNetworkReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                        QObject *parent = nullptr);

    void abort() override;
    bool isSequential() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
};
