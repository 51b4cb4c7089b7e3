#pragma once

#include "engine/event_channel.h"
#include "plugins/channel_plugin.h"

#include <QMetaObject>

namespace zel_plugins {

// Network reachability: "check" on "zelvaro/connectivity" answers "wifi",
// "ethernet", "mobile", "bluetooth", "other", "none" or "unknown" (when the
// system offers no network information, as on a machine without a network
// manager); "zelvaro/connectivity/status" streams changes.
class ConnectivityPlugin : public ChannelPlugin
{
public:
    static void registerWith(engine::PluginRegistrar *registrar);
    ~ConnectivityPlugin() override;

    void handle(const engine::MethodCall &call,
                std::unique_ptr<engine::MethodResult> result) override;

    static QString currentStatus();

private:
    void startWatching();
    std::unique_ptr<engine::EventSink> m_sink;
    QMetaObject::Connection m_reachability;
    QMetaObject::Connection m_transport;
};

} // namespace zel_plugins
