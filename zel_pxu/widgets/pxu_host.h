#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;

namespace pxu {

// How the package reaches the outside: the two hooks its host sets.
class PxuHost
{
public:
    // Opens an address of a link; reports its own failures.
    using UrlOpener = std::function<void(const QString &address)>;
    // How much of an image has arrived: the bytes so far and the whole size,
    // -1 when the size is not known.
    using ImageProgress = std::function<void(qint64 received, qint64 total)>;
    // Fetches the bytes of an image address; done gets none on failure, and
    // progress (when given) hears of the bytes as they arrive. Neither is
    // called once context is gone.
    using ImageFetcher = std::function<void(const QUrl &url, QObject *context,
                                            std::function<void(std::optional<QByteArray>)> done,
                                            ImageProgress progress)>;

    static void setUrlOpener(UrlOpener opener);
    static void setImageFetcher(ImageFetcher fetcher);

    // The host's opener; without one only "http", "https", "mailto" and "tel"
    // are opened, by the desktop. Returns false when the address was refused
    // here (the host's opener decides for itself).
    static bool openUrl(const QString &address);
    // The host's fetcher, for an address that may load (isLoadableAddress);
    // without a fetcher, or for any other address, done gets none at once.
    static void fetchImage(const QUrl &url, QObject *context,
                           std::function<void(std::optional<QByteArray>)> done,
                           ImageProgress progress = {});

    // "https", or "http" on a loopback host.
    static bool isLoadableAddress(const QUrl &url);
    // The most bytes of one image, encoded (the file as sent).
    static constexpr qint64 kMaxImageBytes = 5 * 1024 * 1024;
};

} // namespace pxu
