/*
 * Checks an address against the allowed schemes and asks the launcher plug-in, over its channel,
 * to open it. In the failure event, "refused" covers both a disallowed scheme and a launcher that
 * did not answer true, while "error" means that the call threw.
 */
#include "core/open_url.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/channel_call.h"
#include "utils/logger.h"

#include <QUrl>

namespace zel {

// Compares exactly, so the scheme must already be in lower case.
bool isOpenableScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto") || scheme == QLatin1String("tel");
}

QCoro::Task<bool> openUrlSafely(QString address, QString source, LaunchMode mode)
{
    Q_UNUSED(mode) // the desktop launcher has one mode
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    // An address without a scheme, such as "page/a", has an empty one and is refused here, before
    // the plug-in is called.
    if (!url.isValid() || !isOpenableScheme(scheme)) {
        ZelAnalytics::instance().track(
            ZelEvents::urlLaunchFailed(scheme, source, QStringLiteral("refused")));
        co_return false;
    }
    bool launched = false;
    try {
        engine::ValueMap args;
        // The fully encoded form percent-encodes spaces and non-ASCII characters.
        args.emplace_back(engine::Value("url"), engine::Value(url.toString(QUrl::FullyEncoded)));
        const engine::Value answer =
            co_await invokeChannelMethod(QStringLiteral("zelvaro/url_launcher"),
                                         QStringLiteral("launch"), engine::Value(std::move(args)));
        // The pointer is null when the answer holds no bool, so only an explicit true counts as
        // launched.
        const bool *ok = answer.get<bool>();
        launched = ok && *ok;
    } catch (const std::exception &e) {
        slog().warning(QLatin1String("openUrl failed: ") + scheme + QLatin1String(" (") + source +
                           u')',
                       QString::fromUtf8(e.what()));
        ZelAnalytics::instance().track(
            ZelEvents::urlLaunchFailed(scheme, source, QStringLiteral("error")));
        co_return false;
    }
    if (!launched) {
        ZelAnalytics::instance().track(
            ZelEvents::urlLaunchFailed(scheme, source, QStringLiteral("refused")));
        co_return false;
    }
    co_return true;
}

} // namespace zel
