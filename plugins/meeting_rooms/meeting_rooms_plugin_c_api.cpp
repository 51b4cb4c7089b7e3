/*
 * Resolves the C registrar handle and lets MeetingRoomsPlugin install its channel on it.
 */
#include "meeting_rooms/meeting_rooms_plugin_c_api.h"

#include "meeting_rooms_plugin.h"

void MeetingRoomsPluginRegisterWithRegistrar(EnginePluginRegistrarRef registrar)
{
    zel_plugins::MeetingRoomsPlugin::registerWith(
        engine::PluginRegistrarManager::instance().getRegistrar(registrar));
}
