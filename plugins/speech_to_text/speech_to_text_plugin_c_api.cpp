/*
 * Resolves the C registrar handle and lets SpeechToTextPlugin install its channel on it.
 */
#include "speech_to_text/speech_to_text_plugin_c_api.h"

#include "speech_to_text_plugin.h"

void SpeechToTextPluginRegisterWithRegistrar(EnginePluginRegistrarRef registrar)
{
    zel_plugins::SpeechToTextPlugin::registerWith(
        engine::PluginRegistrarManager::instance().getRegistrar(registrar));
}
