#pragma once

#include "binary_messenger.h"
#include "engine_export.h"
#include "plugin_api.h"
#include "texture_registrar.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace engine {

class Engine;

// What the engine hands out per plug-in name.
class ENGINE_EXPORT PluginRegistry
{
public:
    virtual ~PluginRegistry() = default;
    virtual EnginePluginRegistrarRef registrarForPlugin(const QString &name) = 0;
};

// Base of every plug-in object; a registrar owns its plug-ins.
class ENGINE_EXPORT Plugin
{
public:
    virtual ~Plugin();
};

// The object a plug-in library works with for one registrar handle: the
// messenger, the texture registrar, the view and the ownership of its plug-ins.
class ENGINE_EXPORT PluginRegistrar
{
public:
    explicit PluginRegistrar(EnginePluginRegistrarRef handle);
    ~PluginRegistrar();

    EnginePluginRegistrarRef handle() const { return m_handle; }
    QString name() const;
    Engine *engine() const;
    BinaryMessenger *messenger() const;
    TextureRegistrar *textureRegistrar() const;
    // The engine's view; null when it has none.
    QWidget *view() const;
    void addPlugin(std::unique_ptr<Plugin> plugin);

private:
    EnginePluginRegistrarRef m_handle;
    std::vector<std::unique_ptr<Plugin>> m_plugins;
};

// Process-wide: one PluginRegistrar per engine handle, created on the first
// request and destroyed with the handle.
class ENGINE_EXPORT PluginRegistrarManager
{
public:
    static PluginRegistrarManager &instance();
    PluginRegistrar *getRegistrar(EnginePluginRegistrarRef handle);
    size_t registrarCount() const { return m_registrars.size(); }

private:
    std::map<EnginePluginRegistrarRef, std::unique_ptr<PluginRegistrar>> m_registrars;
};

// Runs when the engine destroys the handle (at engine shut-down).
ENGINE_EXPORT void setRegistrarDestructionHandler(EnginePluginRegistrarRef handle,
                                                  std::function<void()> handler);

} // namespace engine

// The engine's side of a registrar handle.
struct EnginePluginRegistrar
{
    QString name;
    engine::Engine *engine = nullptr;
    std::vector<std::function<void()>> destructionHandlers;
    ~EnginePluginRegistrar();
};
