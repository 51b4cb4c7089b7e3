#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <optional>

namespace zel {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Builds every request the client sends to a server. The "Authorization"
// header goes only to the origin the session token belongs to, redirects are
// followed only within the same origin, and TLS trusts the system store plus
// the PEM file named by ZELVARO_EXTRA_CA.
class RequestFactory
{
public:
    static RequestFactory &instance();

    // tokenSite is the address of the server that issued the token in the
    // headers; a request to any other origin goes without it.
    QNetworkRequest build(const QUrl &url, const HttpHeaders &headers,
                          const QString &tokenSite) const;

    // The TLS settings of every request, made on the first call.
    QSslConfiguration tls() const;
    // Reads ZELVARO_EXTRA_CA again on the next request (tests).
    void reloadTrust();

private:
    RequestFactory();
    mutable std::optional<QSslConfiguration> m_tls;
};

} // namespace zel
