#include "api/http/request_factory.h"

#include "api/http/url_path.h"
#include "utils/tls_trust.h"

namespace zel {

RequestFactory &RequestFactory::instance()
{
    static auto *factory = new RequestFactory;
    return *factory;
}

RequestFactory::RequestFactory()
{
    reloadTrust();
}

void RequestFactory::reloadTrust()
{
    m_tls = tlsWithExtraTrust();
}

QSslConfiguration RequestFactory::tls() const
{
    return m_tls;
}

QNetworkRequest RequestFactory::build(const QUrl &url, const HttpHeaders &headers,
                                      const QString &tokenSite) const
{
    QNetworkRequest request(url);
    request.setSslConfiguration(m_tls);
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
