#pragma once

#include <QDateTime>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace zeldev {

struct Certificate
{
    QString certPath;
    QSslCertificate certificate;
    QSslKey key;
    QString error;
};

// Makes a fresh self-signed certificate for 127.0.0.1, ::1 and localhost in
// dir with the openssl command. The key file is readable by the owner only.
Certificate makeCertificate(const QString &dir);

// The certificate a data folder already holds, so that clients which trusted
// it reconnect after a restart; a new one (makeCertificate) when there is none,
// it cannot be read, its key is readable by others, or it expires within a
// week of now. `reused` tells which.
Certificate loadOrMakeCertificate(const QString &dir, const QDateTime &now, bool *reused = nullptr);

} // namespace zeldev
