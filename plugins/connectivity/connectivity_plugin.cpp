/*
 * Reports the network state as a short word, on request and as a stream. Both ways read it through
 * currentStatus(), which loads the system backend when first needed. A listener gets the present
 * state at once, then a new reading whenever reachability or transport medium changes. Cancelling
 * drops only the sink: the signal connections stay, and without a sink they send nothing.
 */
#include "connectivity_plugin.h"

#include <QNetworkInformation>

namespace zel_plugins {

namespace {

// The backend is loaded on first use, not at registration, so start-up never
// waits for the system's network service.
QNetworkInformation *networkInformation()
{
    // One attempt per process: after a failed load, later calls go straight to instance(), which
    // is null while no backend is loaded.
    static bool tried = false;
    if (!tried) {
        tried = true;
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    return QNetworkInformation::instance();
}

} // namespace

void ConnectivityPlugin::registerWith(engine::PluginRegistrar *registrar)
{
    auto *plugin = install(registrar, QStringLiteral("zelvaro/connectivity"),
                           std::make_unique<ConnectivityPlugin>());
    engine::EventChannel(registrar->messenger(), QStringLiteral("zelvaro/connectivity/status"))
        .setStreamHandler(
            {[plugin](const engine::Value &, std::unique_ptr<engine::EventSink> sink)
                 -> std::optional<engine::StreamError> {
                 plugin->m_sink = std::move(sink);
                 plugin->m_sink->success(engine::Value(currentStatus()));
                 plugin->startWatching();
                 return std::nullopt;
             },
             [plugin](const engine::Value &) -> std::optional<engine::StreamError> {
                 plugin->m_sink.reset();
                 return std::nullopt;
             }});
}

ConnectivityPlugin::~ConnectivityPlugin()
{
    // The connections have no receiver object, so Qt would not end them with the plug-in, and the
    // lambda would run on a freed "this".
    QObject::disconnect(m_reachability);
    QObject::disconnect(m_transport);
}

void ConnectivityPlugin::startWatching()
{
    auto *info = networkInformation();
    // A set handle means an earlier listener already connected; connecting again would send each
    // change twice.
    if (!info || m_reachability)
        return;
    auto notify = [this] {
        if (m_sink)
            m_sink->success(engine::Value(currentStatus()));
    };
    m_reachability = QObject::connect(info, &QNetworkInformation::reachabilityChanged, notify);
    m_transport = QObject::connect(info, &QNetworkInformation::transportMediumChanged, notify);
}

void ConnectivityPlugin::handle(const engine::MethodCall &call,
                                std::unique_ptr<engine::MethodResult> result)
{
    if (call.method == QLatin1String("check"))
        result->success(engine::Value(currentStatus()));
    else
        result->notImplemented();
}

QString ConnectivityPlugin::currentStatus()
{
    auto *info = networkInformation();
    if (!info)
        return QStringLiteral("unknown");
    // Reachability is asked first, and the medium counts only when some network is reachable.
    // "wifi" can therefore also mean a local network without internet access.
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return QStringLiteral("none");
    case QNetworkInformation::Reachability::Unknown:
        return QStringLiteral("unknown");
    default:
        break;
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return QStringLiteral("ethernet");
    case QNetworkInformation::TransportMedium::WiFi:
        return QStringLiteral("wifi");
    case QNetworkInformation::TransportMedium::Cellular:
        return QStringLiteral("mobile");
    case QNetworkInformation::TransportMedium::Bluetooth:
        return QStringLiteral("bluetooth");
    // Also covers a medium the backend cannot tell, since loading asked only for the reachability
    // feature.
    default:
        return QStringLiteral("other");
    }
}

} // namespace zel_plugins
