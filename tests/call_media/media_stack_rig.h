// The media stack plug-in's channel wired as the program wires it, in one
// process: a channel bus whose platform side answers "zelvaro/media_stack"
// with the capture host and, when asked, the call media host, over one texture
// registrar; its client side is the application's messenger while the rig
// lives.
#pragma once

#include "call_media_host.h"
#include "core/app_binding.h"
#include "core/callkit/room/room_types.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/texture_registrar.h"
#include "media_capture_host.h"

#include <memory>

namespace zeltest {

class MediaStackRig
{
public:
    explicit MediaStackRig(bool withCalls)
        : m_bus(std::make_unique<engine::ChannelBus>())
        , m_textures(std::make_unique<engine::TextureRegistrar>())
        , m_captures(std::make_unique<zel_plugins::MediaCaptureHost>(m_bus->platformSide(),
                                                                     m_textures.get()))
    {
        if (withCalls)
            m_calls = std::make_unique<zel_plugins::CallMediaHost>(m_bus->platformSide(),
                                                                   m_textures.get());
        engine::MethodChannel(m_bus->platformSide(), QStringLiteral("zelvaro/media_stack"))
            .setMethodCallHandler([this](const engine::MethodCall &call,
                                         std::unique_ptr<engine::MethodResult> result) {
                if (!m_captures->handle(call, result) &&
                    !(m_calls && m_calls->handle(call, result)))
                    result->notImplemented();
            });
        zel::AppBinding::setMessenger(m_bus->clientSide());
    }
    ~MediaStackRig()
    {
        zel::AppBinding::setMessenger(nullptr);
        m_calls.reset();
        m_captures.reset();
        m_bus.reset();
    }
    MediaStackRig(const MediaStackRig &) = delete;
    MediaStackRig &operator=(const MediaStackRig &) = delete;

    engine::TextureRegistrar &textures() const { return *m_textures; }
    // Null unless the rig was made with calls.
    zel_plugins::CallMediaHost *calls() const { return m_calls.get(); }

    // A small camera picture the test devices fill quickly.
    static zel::RoomOptions::VideoCapture smallVideo()
    {
        zel::RoomOptions::VideoCapture v;
        v.width = 320;
        v.height = 180;
        v.fps = 15;
        return v;
    }

private:
    std::unique_ptr<engine::ChannelBus> m_bus;
    std::unique_ptr<engine::TextureRegistrar> m_textures;
    std::unique_ptr<zel_plugins::MediaCaptureHost> m_captures;
    std::unique_ptr<zel_plugins::CallMediaHost> m_calls;
};

} // namespace zeltest
