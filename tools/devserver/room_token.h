#pragma once

#include "http_message.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zeldev {

// Room access tokens: a JSON claim and its HMAC-SHA256 signature, both in
// base64url, joined by a dot. The key is made at each start and never leaves
// the process, so a token of an earlier run is refused like a forged one.
class RoomTokenMinter
{
public:
    enum class Check { Ok, Malformed, BadSignature, Expired, OtherRoom };

    RoomTokenMinter();

    // claims: room, identity, name, kind, attributes; "exp" (seconds) is added.
    QString mint(Json claims, qint64 nowSeconds, qint64 ttlSeconds = 6 * 3600) const;
    // Checks the signature, the expiry and, when room is not empty, the room.
    Check verify(const QString &token, const QString &room, qint64 nowSeconds, Json *claims) const;
    static const char *checkWord(Check check);
    // Every token minted since the start, oldest first: suites check that
    // none of them reached a log, a stored preference or an analytics event.
    const QStringList &minted() const { return m_minted; }

private:
    QByteArray sign(const QByteArray &payload) const;
    QByteArray m_key;
    mutable QStringList m_minted;
};

} // namespace zeldev
