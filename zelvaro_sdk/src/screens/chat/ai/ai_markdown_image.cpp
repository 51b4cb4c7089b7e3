/*
 * Decides what becomes of the images and links in an answer. An image address without a scheme is
 * completed with the server's base, then checked against that base's host; one that fails is shown
 * as bracketed text. Links skip this host check and go to the opener.
 */
#include "screens/chat/ai/ai_markdown_image.h"

#include "api/config.h"
#include "core/open_url.h"
#include "utils/detached.h"

namespace zel {

bool aiImageAllowed(const QUrl &address, const QString &allowedHost)
{
    return !allowedHost.isEmpty() && address.scheme() == QLatin1String("https") &&
           address.host() == allowedHost;
}

AiMarkdownImage aiMarkdownImage(const QString &address, const QString &alt, const QString &base)
{
    const QString allowedHost = QUrl(base).host();
    QUrl url(address);
    if (url.scheme().isEmpty()) {
        const QUrl onServer(base + url.path());
        if (onServer.isValid())
            url = onServer;
    }
    AiMarkdownImage image;
    image.address = url;
    if (url.isValid() && aiImageAllowed(url, allowedHost)) {
        image.load = true;
        return image;
    }
    const QString shown = alt.trimmed().isEmpty() ? url.host() : alt;
    image.text = QLatin1Char('[') + shown + QLatin1Char(']');
    return image;
}

AiMarkdownImage aiMarkdownImage(const QString &address, const QString &alt)
{
    return aiMarkdownImage(address, alt, Config::apiCurrentUrl());
}

void aiOpenAnswerLink(const QString &address)
{
    if (address.isEmpty())
        return;
    const QString full =
        address.startsWith(QLatin1Char('/')) ? Config::apiCurrentUrl() + address : address;
    const QUrl url(full, QUrl::StrictMode);
    if (!url.isValid())
        return;
    // The lambda captures nothing and takes the address by value, so the coroutine keeps its own
    // copy after this function returns.
    detached(
        [](QString address) -> QCoro::Task<> {
            // A refusal is reported by the opener itself.
            co_await openUrlSafely(std::move(address), QStringLiteral("ai_answer"));
        }(full),
        QStringLiteral("ai_answer_link"));
}

} // namespace zel
