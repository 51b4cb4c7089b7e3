#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace zel {

// Keeps session tokens unreadable at rest. A protected value is a marker
// followed by base64: on Windows the data-protection blob of the current user;
// elsewhere nonce ‖ AES-256-GCM ciphertext ‖ tag under a 256-bit key that the
// key store keeps outside the database.
class TokenProtector
{
public:
    static constexpr const char *kMarker = "zprot1:";

    // The key is used off Windows only (32 bytes).
    explicit TokenProtector(QByteArray key = {});

    QString protect(const QString &plain) const;
    // A value without the marker is clear text from an older client and comes
    // back as is; a marked value that cannot be opened (another key, damage)
    // gives nothing.
    std::optional<QString> unprotect(const QString &stored) const;
    static bool isProtected(const QString &stored);

private:
    QByteArray m_key;
};

} // namespace zel
