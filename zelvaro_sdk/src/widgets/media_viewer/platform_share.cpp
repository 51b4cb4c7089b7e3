/*
 * Wraps a text in a one-entry map and awaits a platform channel call with it; a std::exception
 * becomes a log warning.
 */
#include "widgets/media_viewer/platform_share.h"

#include "core/channel_call.h"
#include "utils/logger.h"

namespace zel {

QCoro::Task<> sharePlainText(QString text)
{
    engine::ValueMap args;
    args.emplace_back(engine::Value("text"), engine::Value(text));
    // An exception surfaces at the co_await, so callers cannot tell a failed share from a finished
    // one.
    try {
        co_await invokeChannelMethod(QStringLiteral("zelvaro/sharing"), QStringLiteral("share"),
                                     engine::Value(std::move(args)));
    } catch (const std::exception &e) {
        Logger::named(QStringLiteral("Share"))
            .warning(QStringLiteral("Sharing failed"), QString::fromUtf8(e.what()));
    }
}

} // namespace zel
