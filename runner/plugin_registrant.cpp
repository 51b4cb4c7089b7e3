/*
 * Binds each native plug-in's name to its C registration function in one constant table, and walks
 * that table to register them with the engine. Row order is therefore registration order. A new
 * plug-in needs its include, a row and a larger array size, which is written in the header as well
 * as here.
 */
#include "plugin_registrant.h"

#include "connectivity/connectivity_plugin_c_api.h"
#include "deep_links/deep_links_plugin_c_api.h"
#include "file_selector/file_selector_plugin_c_api.h"
#include "media_stack/media_stack_plugin_c_api.h"
#include "meeting_rooms/meeting_rooms_plugin_c_api.h"
#include "permissions/permissions_plugin_c_api.h"
#include "printing/printing_plugin_c_api.h"
#include "remote_config/remote_config_plugin_c_api.h"
#include "remote_config_core/remote_config_core_plugin_c_api.h"
#include "sharing/sharing_plugin_c_api.h"
#include "speech_to_text/speech_to_text_plugin_c_api.h"
#include "text_to_speech/text_to_speech_plugin_c_api.h"
#include "url_launcher/url_launcher_plugin_c_api.h"
#include "window_to_front/window_to_front_plugin_c_api.h"
#include "zelvaro_sdk_plugin/zelvaro_sdk_plugin_c_api.h"

// The table is built on the first call and lasts until the program ends, so callers may keep the
// reference. The size is part of the type: too many rows do not compile, but too few do and leave
// empty rows at the end, so the number must match the rows.
const std::array<PluginRegistration, 15> &pluginRegistrationTable()
{
    // Bound through the import table: a missing library or export keeps the
    // program from starting at all.
    static const std::array<PluginRegistration, 15> table = {{
        {"DeepLinksPlugin", DeepLinksPluginRegisterWithRegistrar},
        {"ConnectivityPlugin", ConnectivityPluginRegisterWithRegistrar},
        {"FileSelectorPlugin", FileSelectorPluginRegisterWithRegistrar},
        {"RemoteConfigCorePlugin", RemoteConfigCorePluginRegisterWithRegistrar},
        {"RemoteConfigPlugin", RemoteConfigPluginRegisterWithRegistrar},
        {"TextToSpeechPlugin", TextToSpeechPluginRegisterWithRegistrar},
        {"MediaStackPlugin", MediaStackPluginRegisterWithRegistrar},
        {"MeetingRoomsPlugin", MeetingRoomsPluginRegisterWithRegistrar},
        {"PermissionsPlugin", PermissionsPluginRegisterWithRegistrar},
        {"PrintingPlugin", PrintingPluginRegisterWithRegistrar},
        {"SharingPlugin", SharingPluginRegisterWithRegistrar},
        {"ZelvaroSdkPluginCApi", ZelvaroSdkPluginCApiRegisterWithRegistrar},
        {"SpeechToTextPlugin", SpeechToTextPluginRegisterWithRegistrar},
        {"UrlLauncherPlugin", UrlLauncherPluginRegisterWithRegistrar},
        {"WindowToFrontPlugin", WindowToFrontPluginRegisterWithRegistrar},
    }};
    return table;
}

void RegisterAllPlugins(engine::PluginRegistry *registry)
{
    // The registry is used without a check and must not be null. Registrar names are read as
    // Latin-1.
    for (const auto &row : pluginRegistrationTable())
        row.registerWithRegistrar(
            registry->registrarForPlugin(QString::fromLatin1(row.registrarName)));
}
