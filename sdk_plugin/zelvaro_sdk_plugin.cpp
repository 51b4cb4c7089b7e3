/*
 * Connects the SDK's method channel to a plug-in object and answers its calls. Register creates
 * both and hands the plug-in to the registrar; later calls arrive through the handler in
 * OnMethodCall, which sends one reply to each.
 */
#include "zelvaro_sdk_plugin.h"

#include "windows_version.h"

namespace zelvaro_sdk {

void ZelvaroSdkPlugin::Register(engine::PluginRegistrar *registrar)
{
    auto channel = std::make_unique<engine::MethodChannel>(registrar->messenger(),
                                                           QString::fromLatin1(kChannelName));
    auto plugin = std::make_unique<ZelvaroSdkPlugin>();
    // The registrar owns the plug-in for as long as the handler can be called.
    channel->setMethodCallHandler([raw = plugin.get()](const engine::MethodCall &call,
                                                       std::unique_ptr<engine::MethodResult> result) {
        raw->OnMethodCall(call, std::move(result));
    });
    // Comes last because the move empties plugin; the object itself stays in place, so raw still
    // points to it.
    registrar->addPlugin(std::move(plugin));
}

void ZelvaroSdkPlugin::OnMethodCall(const engine::MethodCall &call,
                                    std::unique_ptr<engine::MethodResult> result)
{
    if (call.method == QLatin1String("getPlatformVersion"))
        result->success(engine::Value(platformVersionText()));
    else
        result->notImplemented();
}

} // namespace zelvaro_sdk
