#include "api/http/request_factory.h"

#include "api/http/url_path.h"
#include "utils/logger.h"

#include <QSslCertificate>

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
    m_tls = QSslConfiguration::defaultConfiguration();
    const QString extra = qEnvironmentVariable("ZELVARO_EXTRA_CA");
    if (extra.isEmpty())
        return;
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(extra);
    if (certificates.isEmpty()) {
        slog().warning(QLatin1String("ZELVARO_EXTRA_CA names no readable PEM certificate: ") +
                       extra);
        return;
    }
    QList<QSslCertificate> cas = m_tls.caCertificates();
    cas += certificates;
    m_tls.setCaCertificates(cas);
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
