#include "certificate.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace zeldev {

Certificate makeCertificate(const QString &dir)
{
    Certificate result;
    QDir().mkpath(dir);
    const QString certPath = QDir(dir).filePath(QStringLiteral("devserver-cert.pem"));
    const QString keyPath = QDir(dir).filePath(QStringLiteral("devserver-key.pem"));
    QFile::remove(keyPath);
    QProcess openssl;
    openssl.setProgram(QStringLiteral("openssl"));
    openssl.setArguments({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                          QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                          QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                          QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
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
