/*
 * Awaits a notification call and turns the two expected platform exceptions into an analytics
 * record and a false result, while other exceptions pass through to the awaiting caller.
 */
#include "core/push/notification_guard.h"

#include "core/analytics/zel_analytics.h"
#include "core/push/notification_platform.h"

namespace zel {

QCoro::Task<bool> NotificationGuard::guardNotificationCall(std::function<QCoro::Task<>()> call,
                                                           QStringList keys)
{
    std::exception_ptr failure;
    try {
        // The callable is a by-value parameter and so lives in this coroutine's frame. A lambda
        // coroutine reads its captures from that object, which must outlive each suspension of the
        // task.
        auto task = call();
        co_await std::move(task);
        co_return true;
    } catch (const NotificationPlatformError &) {
        failure = std::current_exception();
    } catch (const MissingPlatformImplementation &) {
        failure = std::current_exception();
    }
    recordNotificationError(failure, keys);
    co_return false;
}

void NotificationGuard::recordNotificationError(const std::exception_ptr &error,
                                                const QStringList &keys)
{
    ZelEventParameters context;
    context.append({QStringLiteral("source"), QStringLiteral("local_notifications")});
    if (!keys.isEmpty())
        context.append({QStringLiteral("keys"), keys.join(QLatin1Char(','))});
    ZelAnalytics::instance().recordError(error, context);
}

} // namespace zel
