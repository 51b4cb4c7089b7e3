#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace zel {

// Which image addresses from server data the client loads: "https", "http"
// only on a loopback host, and inline "data:" images. Everything else (files,
// other schemes, relative paths) is refused before any request is made.
class ImageAddress
{
public:
    enum class Kind { refused, network, inlineData };

    static Kind kindOf(const QString &address);
    // The address to request, for a network kind.
    static std::optional<QUrl> networkUrl(const QString &address);
    // The bytes of a "data:" address (base64 or percent-encoded); none when the
    // address is not one, is malformed, or holds more than maxBytes.
    static std::optional<QByteArray> inlineBytes(const QString &address, qint64 maxBytes,
                                                 bool *tooLarge = nullptr);
    static bool isLoopbackHost(const QString &host);
};

} // namespace zel
