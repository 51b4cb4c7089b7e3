#include "certificate.h"

#include <QDir>
#include <QFile>
#include <QProcess>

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
constexpr qint64 kRenewBeforeSecs = 7 * 24 * 3600;
} // namespace

Certificate loadOrMakeCertificate(const QString &dir, const QDateTime &now, bool *reused)
{
    if (reused)
        *reused = false;
    QFile certFile(certPathIn(dir));
    QFile keyFile(keyPathIn(dir));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly) &&
        !(keyFile.permissions() & others)) {
        Certificate kept;
        kept.certificate = QSslCertificate(&certFile, QSsl::Pem);
        kept.key = QSslKey(&keyFile, QSsl::Ec, QSsl::Pem);
        kept.certPath = certFile.fileName();
        const bool current = !kept.certificate.isNull() && !kept.key.isNull() &&
                             kept.certificate.effectiveDate() <= now &&
                             now.secsTo(kept.certificate.expiryDate()) > kRenewBeforeSecs;
        if (current) {
            if (reused)
                *reused = true;
            return kept;
        }
    }
    return makeCertificate(dir);
}

Certificate makeCertificate(const QString &dir)
{
    Certificate result;
    QDir().mkpath(dir);
    const QString certPath = certPathIn(dir);
    const QString keyPath = keyPathIn(dir);
    QFile::remove(keyPath);
    QProcess openssl;
    openssl.setProgram(QStringLiteral("openssl"));
    openssl.setArguments({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                          QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                          QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                          QStringLiteral("-days"), QStringLiteral("365"), QStringLiteral("-subj"),
                          QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                          QStringLiteral("subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost"),
                          QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath});
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start();
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        result.error = QStringLiteral("openssl failed: ") +
                       QString::fromLocal8Bit(openssl.readAll()).trimmed() + openssl.errorString();
        return result;
    }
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
