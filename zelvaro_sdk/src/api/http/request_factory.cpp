#include "api/http/request_factory.h"

#include "api/http/url_path.h"
#include "utils/tls_trust.h"

namespace zel {

RequestFactory &RequestFactory::instance()
{
    static auto *factory = new RequestFactory;
    return *factory;
}

RequestFactory::RequestFactory() = default;

void RequestFactory::reloadTrust()
{
    m_tls.reset();
}

QSslConfiguration RequestFactory::tls() const
{
    // Read on the first request, not at start: the TLS back end and its
    // library initialise with the first configuration asked for, and a start
    // that sends nothing (the start screen) never pays for them.
    if (!m_tls)
        m_tls = tlsWithExtraTrust();
    return *m_tls;
}

QNetworkRequest RequestFactory::build(const QUrl &url, const HttpHeaders &headers,
                                      const QString &tokenSite) const
{
    QNetworkRequest request(url);
    request.setSslConfiguration(tls());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    const bool ownOrigin = sameOrigin(url, QUrl(tokenSite));
    for (const auto &[name, value] : headers) {
        if (!ownOrigin && name.compare("Authorization", Qt::CaseInsensitive) == 0)
            continue;
        request.setRawHeader(name, value);
    }
    return request;
}

} // namespace zel
