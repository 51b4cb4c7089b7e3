/*
 * Runs the start-up steps in sequence, waiting for analytics and for the local notifications. A
 * background start leaves out performance and analytics but still gets the logger, the event
 * notifier, the call kit and the notifications.
 */
#include "core/initialize_app.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_perf.h"
#include "core/callkit/call_kit_seam.h"
#include "core/startup_hooks.h"
#include "utils/detached.h"
#include "utils/logger.h"

namespace zel {

QCoro::Task<> initializeApp(bool setupFromBackground)
{
    const bool foreground = !setupFromBackground;
    initLogger();
    EventsNotifierHook::instance().createEventsNotifier();
    CallKitSeam::instance();
    if (foreground) {
        ZelPerf::instance().markAppStart();
        // Catches its own failures: analytics off never stops the start-up.
        co_await ZelAnalytics::instance().initPosthog();
    }
    co_await PushBase::instance().setupLocalNotifications();
    // Detached, so start-up completes without waiting for it.
    if (foreground)
        detached(ZelPerf::instance().start(), QStringLiteral("zone"));
}

} // namespace zel
