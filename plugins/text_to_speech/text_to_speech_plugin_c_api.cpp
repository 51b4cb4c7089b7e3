/*
 * Installs a thin plug-in that holds the read-aloud channels and names the library and function
 * that create the real one.
 */
#include "text_to_speech/text_to_speech_plugin_c_api.h"

#include "plugins/lazy_channel_plugin.h"

void TextToSpeechPluginRegisterWithRegistrar(EnginePluginRegistrarRef registrar)
{
    using zel_plugins::LazyChannelPlugin;
    engine::PluginRegistrar *r = engine::PluginRegistrarManager::instance().getRegistrar(registrar);
    // The speech module is opened with the implementation, on the first call.
    auto *plugin = LazyChannelPlugin::install(
        r, QStringLiteral("zelvaro/text_to_speech"),
        std::make_unique<LazyChannelPlugin>(
            reinterpret_cast<const void *>(&TextToSpeechPluginRegisterWithRegistrar),
            QStringLiteral("text_to_speech_impl"), "ZelTextToSpeechCreate"));
    // The object was handed over to install(), which returns a plain pointer for this second step.
    plugin->holdEventStream(QStringLiteral("zelvaro/text_to_speech/events"));
}
