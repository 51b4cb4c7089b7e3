/*
 * Issues and checks the signed tokens that admit an identity to a room. A token is two Base64url
 * parts joined by a dot: the JSON claims and an HMAC-SHA256 over the encoded claims. Minting and
 * checking share one random key made in the constructor, so a token verifies only with the minter
 * that issued it. A check goes from form to signature to claims, and the first failure decides the
 * result.
 */
#include "room_token.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace zeldev {

namespace {
constexpr auto kB64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
}

// The key is 32 bytes, filled as eight 32-bit words; its size must stay a multiple of four for the
// casts to cover it exactly.
RoomTokenMinter::RoomTokenMinter()
{
    m_key.resize(32);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(m_key.data()),
                                         reinterpret_cast<quint32 *>(m_key.data() + m_key.size()));
}

QByteArray RoomTokenMinter::sign(const QByteArray &payload) const
{
    return QMessageAuthenticationCode::hash(payload, m_key, QCryptographicHash::Sha256);
}

// The caller supplies "room" and "identity" as strings, without which verify calls the token
// malformed. Any "exp" it passes is overwritten. Minted at 1000 for 600 seconds, a token expires
// at 1600: it passes at 1599 and no longer at 1600.
QString RoomTokenMinter::mint(Json claims, qint64 nowSeconds, qint64 ttlSeconds) const
{
    claims["exp"] = nowSeconds + ttlSeconds;
    const QByteArray payload = QByteArray::fromStdString(claims.dump()).toBase64(kB64);
    const QString token = QString::fromLatin1(payload + '.' + sign(payload).toBase64(kB64));
    m_minted.append(token);
    return token;
}

// An empty room accepts a token for any room. The claims are written only when the result is Ok.
RoomTokenMinter::Check RoomTokenMinter::verify(const QString &token, const QString &room,
                                               qint64 nowSeconds, Json *claims) const
{
    const QByteArray raw = token.toLatin1();
    const qsizetype dot = raw.indexOf('.');
    // Demands a non-empty payload and exactly one dot.
    if (dot <= 0 || raw.indexOf('.', dot + 1) >= 0)
        return Check::Malformed;
    const QByteArray payload = raw.left(dot);
    const auto signature = QByteArray::fromBase64Encoding(
        raw.mid(dot + 1), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!signature)
        return Check::Malformed;
    // Compared in full whatever the first difference, so the time says nothing.
    const QByteArray expected = sign(payload);
    // The loop below indexes both arrays by the expected length, so the sizes must match first.
    if (signature.decoded.size() != expected.size())
        return Check::BadSignature;
    char diff = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        diff |= char(expected[i] ^ signature.decoded[i]);
    if (diff != 0)
        return Check::BadSignature;
    const auto decoded = QByteArray::fromBase64Encoding(
        payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return Check::Malformed;
    // Parsed only once the signature matches. Bad JSON yields a non-object instead of an
    // exception, and the type checks make the reads below valid.
    Json parsed = Json::parse(decoded.decoded.toStdString(), nullptr, false);
    if (!parsed.is_object() || !parsed.contains("room") || !parsed["room"].is_string() ||
        !parsed.contains("identity") || !parsed["identity"].is_string() ||
        !parsed.contains("exp") || !parsed["exp"].is_number_integer())
        return Check::Malformed;
    if (parsed["exp"].get<qint64>() <= nowSeconds)
        return Check::Expired;
    if (!room.isEmpty() && QString::fromStdString(parsed["room"].get<std::string>()) != room)
        return Check::OtherRoom;
    if (claims)
        *claims = std::move(parsed);
    return Check::Ok;
}

const char *RoomTokenMinter::checkWord(Check check)
{
    switch (check) {
    case Check::Ok:
        return "ok";
    case Check::Malformed:
        return "malformedToken";
    case Check::BadSignature:
        return "badSignature";
    case Check::Expired:
        return "tokenExpired";
    case Check::OtherRoom:
        return "otherRoom";
    }
    // Reached only by a value outside the enumeration.
    return "malformedToken";
}

} // namespace zeldev
