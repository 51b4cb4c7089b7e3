#pragma once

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

} // namespace zeldev
