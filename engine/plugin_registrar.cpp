/*
 * Wraps the engine's registrar handles in C++ objects whose life is tied to the handle. The first
 * getRegistrar call creates the wrapper and leaves a destruction handler on the handle; when the
 * handle goes, that handler erases the wrapper and its plug-ins with it. The accessors read
 * through the handle, so they may be used only while it lives.
 */
#include "plugin_registrar.h"

#include "engine.h"
#include "engine_view.h"

namespace engine {

Plugin::~Plugin() = default;

PluginRegistrar::PluginRegistrar(EnginePluginRegistrarRef handle) : m_handle(handle) {}

PluginRegistrar::~PluginRegistrar()
{
    // Plug-ins go in reverse order of their registration.
    while (!m_plugins.empty())
        m_plugins.pop_back();
}

QString PluginRegistrar::name() const
{
    return m_handle->name;
}

Engine *PluginRegistrar::engine() const
{
    return m_handle->engine;
}

BinaryMessenger *PluginRegistrar::messenger() const
{
    return m_handle->engine->platformMessenger();
}

TextureRegistrar *PluginRegistrar::textureRegistrar() const
{
    return m_handle->engine->textureRegistrar();
}

QWidget *PluginRegistrar::view() const
{
    return m_handle->engine->view();
}

void PluginRegistrar::addPlugin(std::unique_ptr<Plugin> plugin)
{
    m_plugins.push_back(std::move(plugin));
}

PluginRegistrarManager &PluginRegistrarManager::instance()
{
    static PluginRegistrarManager manager;
    return manager;
}

PluginRegistrar *PluginRegistrarManager::getRegistrar(EnginePluginRegistrarRef handle)
{
    auto it = m_registrars.find(handle);
    if (it != m_registrars.end())
        return it->second.get();
    auto registrar = std::make_unique<PluginRegistrar>(handle);
    auto *raw = registrar.get();
    m_registrars.emplace(handle, std::move(registrar));
    // Without this, a later handle at the same address would find the old registrar.
    setRegistrarDestructionHandler(handle, [this, handle] { m_registrars.erase(handle); });
    return raw;
}

void setRegistrarDestructionHandler(EnginePluginRegistrarRef handle, std::function<void()> handler)
{
    handle->destructionHandlers.push_back(std::move(handler));
}

} // namespace engine

EnginePluginRegistrar::~EnginePluginRegistrar()
{
    // Moved out so that a handler adding another does not disturb the loop. Name and engine are
    // still intact here, so plug-ins can use them while being destroyed.
    auto handlers = std::move(destructionHandlers);
    for (auto &h : handlers)
        h();
}
