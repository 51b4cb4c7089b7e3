/*
 * Answers the speech recognition calls with fixed replies and keeps no state between them.
 */
#include "speech_to_text_plugin.h"

namespace zel_plugins {

void SpeechToTextPlugin::registerWith(engine::PluginRegistrar *registrar)
{
    install(registrar, QStringLiteral("zelvaro/speech_to_text"),
            std::make_unique<SpeechToTextPlugin>());
}

// Permission is reported as held although initialize answers false, so the caller sees a missing
// recogniser and not a refusal. Stopping or cancelling succeeds even though listen can never have
// started anything.
void SpeechToTextPlugin::handle(const engine::MethodCall &call,
                                std::unique_ptr<engine::MethodResult> result)
{
    const QString &m = call.method;
    if (m == QLatin1String("initialize"))
        result->success(engine::Value(false));
    else if (m == QLatin1String("hasPermission"))
        result->success(engine::Value(true));
    else if (m == QLatin1String("locales"))
        result->success(engine::Value(engine::ValueList{}));
    else if (m == QLatin1String("listen"))
        result->error(QStringLiteral("unavailable"),
                      QStringLiteral("Speech recognition is not available on this system"));
    else if (m == QLatin1String("stop") || m == QLatin1String("cancel"))
        result->success();
    else
        result->notImplemented();
}

} // namespace zel_plugins
