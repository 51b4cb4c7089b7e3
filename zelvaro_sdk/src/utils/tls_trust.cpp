/*
 * Copies Qt's default TLS configuration and adds authorities from a file named in the environment.
 * If no certificate can be read, it logs a warning and returns the defaults.
 */
#include "utils/tls_trust.h"

#include "utils/logger.h"

#include <QSslCertificate>

namespace zel {

QSslConfiguration tlsWithExtraTrust()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    const QString extra = qEnvironmentVariable("ZELVARO_EXTRA_CA");
    if (extra.isEmpty())
        return tls;
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(extra);
    if (certificates.isEmpty()) {
        slog().warning(QLatin1String("ZELVARO_EXTRA_CA names no readable PEM certificate: ") +
                       extra);
        return tls;
    }
    // setCaCertificates replaces the list, so the existing authorities are carried over.
    QList<QSslCertificate> cas = tls.caCertificates();
    cas += certificates;
    tls.setCaCertificates(cas);
    return tls;
}

} // namespace zel
