#pragma once

// The media stack plug-in's device and call hosts answering the client's
// media channel in this process, as the running client has them: on an
// in-process channel, or on a real engine whose textures the meeting screen's
// views draw. The client's app binding points at them while this lives.

#include "call_media_host.h"
#include "core/app_binding.h"
#include "engine/binary_messenger.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/texture_registrar.h"
#include "media_capture_host.h"

#include <memory>

namespace zeltest {

class MediaHosting
{
public:
    explicit MediaHosting(bool withEngine)
    {
        engine::BinaryMessenger *platform = nullptr;
        if (withEngine) {
            m_engine = std::make_unique<engine::Engine>(engine::EngineProject{});
            textures = m_engine->textureRegistrar();
            platform = m_engine->platformMessenger();
        } else {
            m_bus = std::make_unique<engine::ChannelBus>();
            m_ownTextures = std::make_unique<engine::TextureRegistrar>();
            textures = m_ownTextures.get();
            platform = m_bus->platformSide();
        }
        captures = std::make_unique<zel_plugins::MediaCaptureHost>(platform, textures);
        host = std::make_unique<zel_plugins::CallMediaHost>(platform, textures);
        engine::MethodChannel(platform, QStringLiteral("zelvaro/media_stack"))
            .setMethodCallHandler([this](const engine::MethodCall &call,
                                         std::unique_ptr<engine::MethodResult> result) {
                if (!captures->handle(call, result) && !host->handle(call, result))
                    result->notImplemented();
            });
        if (m_engine)
            zel::AppBinding::ensureInitialized(m_engine.get());
        else
            zel::AppBinding::setMessenger(m_bus->clientSide());
    }
    ~MediaHosting()
    {
        if (m_engine)
            zel::AppBinding::ensureInitialized(nullptr);
        else
            zel::AppBinding::setMessenger(nullptr);
        host.reset();
        captures.reset();
        textures = nullptr;
        m_engine.reset();
        m_bus.reset();
    }
    MediaHosting(const MediaHosting &) = delete;
    MediaHosting &operator=(const MediaHosting &) = delete;

    engine::TextureRegistrar *textures = nullptr;
    std::unique_ptr<zel_plugins::MediaCaptureHost> captures;
    std::unique_ptr<zel_plugins::CallMediaHost> host;

private:
    std::unique_ptr<engine::ChannelBus> m_bus;
    std::unique_ptr<engine::TextureRegistrar> m_ownTextures;
    std::unique_ptr<engine::Engine> m_engine;
};

} // namespace zeltest
