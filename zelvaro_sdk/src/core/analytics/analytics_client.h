#pragma once

#include "core/analytics/zel_event.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace zel {

// What the analytics service is set up with. The key and the host are settings
// (build-time defaults, overridable at run time); an empty key leaves analytics off.
struct AnalyticsConfig
{
    QString projectKey;
    QString host;
    bool captureApplicationLifecycleEvents = false;
    bool sessionReplay = false;
    int flushAt = 20;
    int flushIntervalMs = 30000;
    int maxQueueSize = 1000;
    int maxBatchSize = 50;

    // Defaults from the build, overridden by ZEL_ANALYTICS_KEY and ZEL_ANALYTICS_HOST.
    static AnalyticsConfig fromSettings();
};

// The operations the analytics service needs from a capture client.
class AnalyticsClient
{
public:
    virtual ~AnalyticsClient() = default;
    virtual QCoro::Task<> setup(AnalyticsConfig config) = 0;
    virtual QCoro::Task<> registerSuperProperty(QString key, ZelEventValue value) = 0;
    virtual QCoro::Task<> capture(QString event, ZelEventParameters properties) = 0;
    virtual QCoro::Task<> screen(QString screenName) = 0;
    virtual QCoro::Task<> identify(QString userId) = 0;
    virtual QCoro::Task<> reset() = 0;
};

} // namespace zel
