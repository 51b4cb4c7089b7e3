/*
 * Sorts an address string into network, inline or refused, and turns it into a request URL or
 * decoded bytes without sending any request. kindOf tests the inline prefix first and leaves the
 * rest to networkUrl, so both agree on what may be requested. The functions share no state and can
 * be called in any order.
 */
#include "image_address.h"

#include <QHostAddress>

namespace zel {

namespace {
constexpr QLatin1String kDataPrefix("data:");
}

bool ImageAddress::isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress only parses numeric addresses and looks up no names, so any name other than
    // localhost gives a null address and is refused.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

ImageAddress::Kind ImageAddress::kindOf(const QString &address)
{
    // Only the comma is checked here; inlineBytes can still return nothing for broken base64 or
    // too much data.
    if (address.startsWith(kDataPrefix, Qt::CaseInsensitive))
        return address.indexOf(QLatin1Char(',')) > 0 ? Kind::inlineData : Kind::refused;
    return networkUrl(address) ? Kind::network : Kind::refused;
}

std::optional<QUrl> ImageAddress::networkUrl(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    if (scheme == QLatin1String("http") && isLoopbackHost(url.host()))
        return url;
    return std::nullopt;
}

std::optional<QByteArray> ImageAddress::inlineBytes(const QString &address, qint64 maxBytes,
                                                    bool *tooLarge)
{
    // Cleared first, so after an empty result true means the size limit and false means another
    // reason.
    if (tooLarge)
        *tooLarge = false;
    if (!address.startsWith(kDataPrefix, Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype comma = address.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    const QString meta = address.mid(kDataPrefix.size(), comma - kDataPrefix.size());
    const bool base64 = meta.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive);
    const qsizetype payloadLength = address.size() - comma - 1;
    // Base64 grows the bytes by a third, percent-encoding by up to three times:
    // a text already longer than the largest allowed encoding is refused undecoded.
    const qint64 longestEncoding = base64 ? (maxBytes + 2) / 3 * 4 + 4 : maxBytes * 3;
    // With maxBytes 10 the limit is 20 characters for base64 and 30 for percent-encoding.
    if (payloadLength > longestEncoding) {
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    }
    const QByteArray payload = address.mid(comma + 1).toUtf8();
    QByteArray bytes;
    if (base64) {
        // Without the abort flag Qt would skip invalid characters and return damaged bytes.
        auto decoded = QByteArray::fromBase64Encoding(
            payload, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        bytes = std::move(decoded.decoded);
    } else {
        bytes = QByteArray::fromPercentEncoding(payload);
    }
    // The text limit is looser than maxBytes: 25 unescaped characters pass the limit of 30 but
    // decode to 25 bytes, over 10.
    if (bytes.size() > maxBytes) {
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    }
    return bytes;
}

} // namespace zel
