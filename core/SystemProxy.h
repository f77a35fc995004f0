#pragma once

#include <QList>
#include <QString>

class QNetworkProxy;

// The proxy the user configured for the system, as the download library
// takes it: a server text ("host:port", with "socks5h://" in front for a
// SOCKS 5 proxy) and a credentials text ("user:password", or empty).
// Answers false, with both texts emptied, when no proxy with a host is set.
bool system_proxy_server(QString &server, QString &credentials);

// Installs the system's proxy as the application-wide proxy of Qt's own
// network traffic. False, leaving the application proxy as it was, when no
// proxy with a host is set.
bool use_system_proxy_server();

// The choice behind system_proxy_server: the first entry of `proxies` (in
// the system's order) whose host is not blank, turned into the two texts.
// Both outputs are written, and emptied when there is no such entry.
bool proxy_server_from_list(const QList<QNetworkProxy> &proxies, QString &server,
                            QString &credentials);
