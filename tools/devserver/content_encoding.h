#pragma once

#include <QByteArray>

#include <optional>

namespace zeldev {

// A request body as sent, decoded by its Content-Encoding.
struct DecodedBody
{
    enum class Outcome { ok, unsupported, malformed, tooLarge };
    Outcome outcome = Outcome::ok;
    QByteArray bytes;
};

// Decodes "identity" (or no encoding) and "gzip"; any other encoding is
// unsupported. A gzip body that would grow past maxBytes is refused rather
// than inflated, so a small request cannot fill the server's memory.
DecodedBody decodeContent(const QByteArray &contentEncoding, const QByteArray &body,
                          qint64 maxBytes);

} // namespace zeldev
