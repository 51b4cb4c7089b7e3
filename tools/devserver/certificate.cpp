/*
 * Supplies the server's TLS certificate and key from two PEM files in a data folder.
 * loadOrMakeCertificate reads the pair back and checks it against the time and the listening
 * address; if any check fails it falls through to makeCertificate, which runs the openssl command
 * and loads what that wrote. Both use the same two path helpers, so a pair made in one run is
 * found in the next. Failures are not thrown: they come back as text in the result's `error`,
 * which is empty on success.
 */
#include "certificate.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>

#include <algorithm>

namespace zeldev {

namespace {
QString certPathIn(const QString &dir)
{
    return QDir(dir).filePath(QStringLiteral("devserver-cert.pem"));
}
QString keyPathIn(const QString &dir)
{
    return QDir(dir).filePath(QStringLiteral("devserver-key.pem"));
}
// Compared strictly, so a certificate with exactly seven days left is replaced.
constexpr qint64 kRenewBeforeSecs = 7 * 24 * 3600;

// Whether the certificate names the address among its IP alternative names
// (nothing to name when no address is given).
bool names(const QSslCertificate &certificate, const QString &address)
{
    const QHostAddress wanted(address);
    if (address.isEmpty())
        return true;
    const auto ips = certificate.subjectAlternativeNames().values(QSsl::IpAddressEntry);
    return std::any_of(ips.begin(), ips.end(), [&](const QString &ip) {
        // Addresses are compared parsed and not as text, so "::1" equals "0:0:0:0:0:0:0:1". The
        // strict mode keeps an IPv4 address apart from its IPv6-mapped form.
        return QHostAddress(ip).isEqual(wanted, QHostAddress::StrictConversion);
    });
}
} // namespace

Certificate loadOrMakeCertificate(const QString &dir, const QDateTime &now, bool *reused,
                                  const QString &address)
{
    // Set before anything can return, so the caller's flag is right on each path.
    if (reused)
        *reused = false;
    QFile certFile(certPathIn(dir));
    QFile keyFile(keyPathIn(dir));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    // A key file that group or others may read or write is not used at all, even if the pair
    // itself is still valid.
    if (certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly) &&
        !(keyFile.permissions() & others)) {
        Certificate kept;
        kept.certificate = QSslCertificate(&certFile, QSsl::Pem);
        kept.key = QSslKey(&keyFile, QSsl::Ec, QSsl::Pem);
        kept.certPath = certFile.fileName();
        // Files that open but do not parse give a null certificate or key, which leads to a new
        // pair just as missing files do.
        const bool current = !kept.certificate.isNull() && !kept.key.isNull() &&
                             kept.certificate.effectiveDate() <= now &&
                             now.secsTo(kept.certificate.expiryDate()) > kRenewBeforeSecs &&
                             names(kept.certificate, address);
        if (current) {
            if (reused)
                *reused = true;
            return kept;
        }
    }
    return makeCertificate(dir, address);
}

// Blocks the caller while openssl runs, for up to 30 seconds.
Certificate makeCertificate(const QString &dir, const QString &address)
{
    Certificate result;
    QDir().mkpath(dir);
    const QString certPath = certPathIn(dir);
    const QString keyPath = keyPathIn(dir);
    // Writing over an existing file would keep its old permissions, so the key always starts as a
    // new file.
    QFile::remove(keyPath);
    QString altNames = QStringLiteral("subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost");
    const QHostAddress listening(address);
    if (!listening.isNull() && !listening.isEqual(QHostAddress(QHostAddress::LocalHost)) &&
        !listening.isEqual(QHostAddress(QHostAddress::LocalHostIPv6)))
        altNames += QStringLiteral(",IP:") + listening.toString();
    QProcess openssl;
    openssl.setProgram(QStringLiteral("openssl"));
    // "-nodes" leaves the key without a passphrase, so it can be loaded unattended. The key type
    // has to stay an elliptic curve, since both loaders read the file as QSsl::Ec.
    openssl.setArguments({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                          QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                          QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                          QStringLiteral("-days"), QStringLiteral("365"), QStringLiteral("-subj"),
                          QStringLiteral("/CN=localhost"), QStringLiteral("-addext"), altNames,
                          QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath});
    // openssl reports on standard error; merging the channels lets readAll() put that text in the
    // error message.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start();
    // waitForFinished also returns false when the program could not be started, so a missing
    // openssl command ends here.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        result.error = QStringLiteral("openssl failed: ") +
                       QString::fromLocal8Bit(openssl.readAll()).trimmed() + openssl.errorString();
        return result;
    }
    // Narrows the key file to what loadOrMakeCertificate accepts; with wider permissions each
    // start would make a new pair.
    QFile::setPermissions(keyPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("cannot read the generated certificate");
        return result;
    }
    result.certificate = QSslCertificate(&certFile, QSsl::Pem);
    result.key = QSslKey(&keyFile, QSsl::Ec, QSsl::Pem);
    result.certPath = certPath;
    if (result.certificate.isNull() || result.key.isNull())
        result.error = QStringLiteral("the generated certificate cannot be loaded");
    return result;
}

} // namespace zeldev
