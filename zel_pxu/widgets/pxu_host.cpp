/*
 * Holds the two hooks a host may set and routes links and image loads through them. The hooks are
 * process-wide, so setting one again replaces it for every view. Links fall back to the desktop
 * when no opener is set; images have no fallback and end with no bytes.
 */
#include "widgets/pxu_host.h"

#include "widgets/zel_pxu_state.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QPointer>
#include <QTimer>

namespace pxu {

namespace {
PxuHost::UrlOpener &opener()
{
    static PxuHost::UrlOpener o;
    return o;
}
PxuHost::ImageFetcher &fetcher()
{
    static PxuHost::ImageFetcher f;
    return f;
}
} // namespace

void PxuHost::setUrlOpener(UrlOpener o)
{
    opener() = std::move(o);
}

void PxuHost::setImageFetcher(ImageFetcher f)
{
    fetcher() = std::move(f);
}

bool PxuHost::openUrl(const QString &address)
{
    // The host's opener gets the raw address before the scheme check below, and the result is true
    // whatever it does with it.
    if (opener()) {
        opener()(address);
        return true;
    }
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || !(scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                            scheme == QLatin1String("mailto") || scheme == QLatin1String("tel"))) {
        pxuLog(QStringLiteral("link refused: scheme ") + scheme);
        return false;
    }
    QDesktopServices::openUrl(url);
    return true;
}

bool PxuHost::isLoadableAddress(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void PxuHost::fetchImage(const QUrl &url, QObject *context,
                         std::function<void(std::optional<QByteArray>)> done,
                         ImageProgress progress)
{
    if (!fetcher() || !isLoadableAddress(url)) {
        QPointer<QObject> guard(context);
        // done runs from the event loop after fetchImage has returned, and not at all if context
        // is destroyed first.
        QTimer::singleShot(0, context, [guard, done] {
            if (guard)
                done(std::nullopt);
        });
        return;
    }
    fetcher()(url, context, std::move(done), std::move(progress));
}

} // namespace pxu
