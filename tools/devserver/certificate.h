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

// Makes a fresh self-signed certificate for 127.0.0.1, ::1 and localhost (and
// `address`, the one the server listens on, when it is another) in dir with the
// openssl command. The key file is readable by the owner only.
Certificate makeCertificate(const QString &dir, const QString &address = {});

// The certificate a data folder already holds, so that clients which trusted
// it reconnect after a restart; a new one (makeCertificate) when there is none,
// it cannot be read, its key is readable by others, it expires within a
// week of now, or it does not name `address`. `reused` tells which.
Certificate loadOrMakeCertificate(const QString &dir, const QDateTime &now, bool *reused = nullptr,
                                  const QString &address = {});

} // namespace zeldev
