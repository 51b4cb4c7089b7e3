#include "printing/printing_plugin_c_api.h"

#include "plugins/lazy_channel_plugin.h"

void PrintingPluginRegisterWithRegistrar(EnginePluginRegistrarRef registrar)
{
    using zel_plugins::LazyChannelPlugin;
    // The print and PDF modules are opened with the implementation, on the first call.
    LazyChannelPlugin::install(
        engine::PluginRegistrarManager::instance().getRegistrar(registrar),
        QStringLiteral("zelvaro/printing"),
        std::make_unique<LazyChannelPlugin>(
            reinterpret_cast<const void *>(&PrintingPluginRegisterWithRegistrar),
            QStringLiteral("printing_impl"), "ZelPrintingCreate"));
}
