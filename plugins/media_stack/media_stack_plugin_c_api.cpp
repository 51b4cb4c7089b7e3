#include "media_stack/media_stack_plugin_c_api.h"

#include "plugins/lazy_channel_plugin.h"

void MediaStackPluginRegisterWithRegistrar(EnginePluginRegistrarRef registrar)
{
    using zel_plugins::LazyChannelPlugin;
    engine::PluginRegistrar *r = engine::PluginRegistrarManager::instance().getRegistrar(registrar);
    // The multimedia module, the capture back ends and the call media come
    // with the implementation, opened on the first call.
    auto *plugin = LazyChannelPlugin::install(
        r, QStringLiteral("zelvaro/media_stack"),
        std::make_unique<LazyChannelPlugin>(
            reinterpret_cast<const void *>(&MediaStackPluginRegisterWithRegistrar),
            QStringLiteral("media_stack_impl"), "ZelMediaStackCreate"));
    plugin->holdEventStream(QStringLiteral("zelvaro/media_stack/desktop_capturer"));
    plugin->holdEventStream(QStringLiteral("zelvaro/media_stack/call"));
    // Listening for device changes starts the capture back ends, as asking for
    // the devices does.
    plugin->holdEventStream(QStringLiteral("zelvaro/media_stack/devices"), true);
}
