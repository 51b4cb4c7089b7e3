#pragma once

#include "engine/event_channel.h"
#include "plugins/channel_plugin.h"

#include <QString>
#include <QUrl>

namespace zel_plugins {

// Incoming links on "zelvaro/deep_links/events": first the link the program
// was started with, as soon as someone listens, then the links that arrive
// while it runs. "getInitialLink" on "zelvaro/deep_links" answers the start
// link too.
class DeepLinksPlugin : public ChannelPlugin
{
public:
    static void registerWith(engine::PluginRegistrar *registrar);

    DeepLinksPlugin();
    ~DeepLinksPlugin() override;

    void handle(const engine::MethodCall &call,
                std::unique_ptr<engine::MethodResult> result) override;

    // Hands a link to every running engine's listeners (the runner calls this
    // when the system passes it a link).
    static void deliverLink(const QString &link);
    // The first entry argument that is an absolute URL.
    static QString initialLinkFrom(const std::vector<std::string> &arguments);

private:
    std::unique_ptr<engine::EventSink> m_sink;
    QString m_initialLink;
    bool m_initialLinkDelivered = false;
};

} // namespace zel_plugins
