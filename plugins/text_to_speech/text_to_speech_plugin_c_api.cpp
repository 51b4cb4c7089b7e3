#include "text_to_speech/text_to_speech_plugin_c_api.h"

#include "text_to_speech_plugin.h"

void TextToSpeechPluginRegisterWithRegistrar(EnginePluginRegistrarRef registrar)
{
    zel_plugins::TextToSpeechPlugin::registerWith(
        engine::PluginRegistrarManager::instance().getRegistrar(registrar));
}
