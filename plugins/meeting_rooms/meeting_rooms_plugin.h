#pragma once

#include "plugins/channel_plugin.h"

namespace zel_plugins {

// The meeting-room client. Rooms are reached through the call engine's own layer;
// the channel exists so the registration order holds.
class MeetingRoomsPlugin : public SilentChannelPlugin
{
public:
    static constexpr const char *kChannel = "zelvaro/meeting_rooms";
    static void registerWith(engine::PluginRegistrar *registrar)
    {
        install(registrar, QString::fromLatin1(kChannel), std::make_unique<MeetingRoomsPlugin>());
    }
};

} // namespace zel_plugins
