#pragma once

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"

#include <memory>

namespace zel_plugins {

// A plug-in answering method calls on one channel. install() hands ownership
// to the registrar, which keeps the plug-in as long as the handler can run.
class ChannelPlugin : public engine::Plugin
{
public:
    virtual void handle(const engine::MethodCall &call,
                        std::unique_ptr<engine::MethodResult> result) = 0;

    template <class T>
    static T *install(engine::PluginRegistrar *registrar, const QString &channel,
                      std::unique_ptr<T> plugin)
    {
        T *raw = plugin.get();
        raw->m_registrar = registrar;
        engine::MethodChannel(registrar->messenger(), channel)
            .setMethodCallHandler([raw](const engine::MethodCall &call,
                                        std::unique_ptr<engine::MethodResult> result) {
                raw->handle(call, std::move(result));
            });
        registrar->addPlugin(std::move(plugin));
        return raw;
    }

protected:
    engine::PluginRegistrar *registrar() const { return m_registrar; }

    // A string argument of a map argument; empty when absent.
    static QString stringArg(const engine::Value &args, std::string_view key)
    {
        const engine::Value *v = args.find(key);
        return v ? v->toQString() : QString();
    }

private:
    engine::PluginRegistrar *m_registrar = nullptr;
};

// A plug-in that holds its channel but answers every call "not implemented":
// registered so the order and the channel exist, with nothing behind them yet.
class SilentChannelPlugin : public ChannelPlugin
{
public:
    void handle(const engine::MethodCall &, std::unique_ptr<engine::MethodResult> result) override
    {
        result->notImplemented();
    }
};

} // namespace zel_plugins
