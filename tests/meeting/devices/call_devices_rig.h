// A synthetic device set on its own channel bus, a hardware service of the
// test's own, analytics recorded as lines and device errors collected.
#pragma once

#include "api/api_failure.h"
#include "core/analytics/zel_analytics.h"
#include "core/app_binding.h"
#include "core/callkit/media/hardware_service.h"
#include "engine/binary_messenger.h"
#include "fake_analytics_client.h"
#include "screens/meeting/devices/livekit_call_device_source.h"
#include "synthetic_media_stack.h"
#include "utils/shared_result.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace zeltest {

// A device source whose enumeration of one kind can fail or wait.
class ScriptedDeviceSource : public zel::LiveKitCallDeviceSource
{
public:
    using zel::LiveKitCallDeviceSource::LiveKitCallDeviceSource;

    std::optional<zel::CallDeviceKind> failKind;
    // While set, every enumeration waits for it first.
    std::optional<zel::SharedResult<bool>> gate;
    int enumerations = 0;
    // Enumerations still waiting for the media stack.
    int running = 0;

    QCoro::Task<QList<zel::CallDevice>> devices(zel::CallDeviceKind kind) override
    {
        ++enumerations;
        ++running;
        struct Done
        {
            int *count;
            ~Done() { --*count; }
        } done{&running};
        if (gate)
            co_await *gate;
        if (failKind == kind)
            throw std::runtime_error("enumeration refused");
        QCoro::Task<QList<zel::CallDevice>> listing = zel::LiveKitCallDeviceSource::devices(kind);
        co_return co_await std::move(listing);
    }
};

struct CallDevicesRig
{
    std::unique_ptr<engine::ChannelBus> bus = std::make_unique<engine::ChannelBus>();
    std::unique_ptr<SyntheticMediaStack> stack;
    std::unique_ptr<zel::HardwareService> hardware;
    QStringList analytics;
    QList<std::pair<QString, zel::ZelEventParameters>> errors;

    CallDevicesRig()
    {
        stack = std::make_unique<SyntheticMediaStack>(bus->platformSide());
        zel::AppBinding::setMessenger(bus->clientSide());
        hardware = std::make_unique<zel::HardwareService>();
        zel::ZelAnalytics::instance().resetForTest();
        zel::ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&analytics));
        QCoro::waitFor(zel::ZelAnalytics::instance().initPosthog());
        analytics.clear();
    }
    ~CallDevicesRig()
    {
        zel::ZelAnalytics::instance().resetForTest();
        hardware.reset();
        zel::AppBinding::setMessenger(nullptr);
        stack.reset();
        bus.reset();
    }

    auto reporter()
    {
        return [this](const std::exception_ptr &error, const zel::ZelEventParameters &keys) {
            errors.append({zel::errorText(error), keys});
        };
    }
    // The captured events whose name starts with the prefix.
    QStringList events(const QString &prefix = QStringLiteral("capture call_device")) const
    {
        QStringList out;
        for (const QString &line : analytics)
            if (line.startsWith(prefix))
                out << line.mid(8);
        return out;
    }
};

inline QStringList idsOf(const QList<zel::CallDevice> &devices)
{
    QStringList out;
    for (const auto &d : devices)
        out << d.id;
    return out;
}

} // namespace zeltest
