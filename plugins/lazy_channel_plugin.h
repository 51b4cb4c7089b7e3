#pragma once

#include "engine/event_channel.h"
#include "plugins/channel_plugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#include <functional>
#include <map>
#include <memory>

namespace zel_plugins {

class LazyChannelPlugin;

// What an implementation library exports (as extern "C") for its thin plug-in.
using ChannelPluginFactory = ChannelPlugin *(*)(LazyChannelPlugin *host);

// A plug-in whose implementation lives in a library of its own, opened on the
// first call on its channel. The thin plug-in holds the channel (and its
// event streams, if any) from registration on, so the channel, its place in
// the registration order and every listener stay as they were; a start that
// never uses the feature never maps the library nor the modules it links.
class LazyChannelPlugin : public ChannelPlugin
{
public:
    // library: the implementation's file name without prefix and suffix
    // ("text_to_speech_impl"), looked up next to the library holding anchor
    // (a function of the thin plug-in); factory: the name of its export.
    LazyChannelPlugin(const void *anchor, QString library, const char *factory)
        : m_path(libraryPath(anchor, library))
        , m_factory(factory)
    {}

    void handle(const engine::MethodCall &call,
                std::unique_ptr<engine::MethodResult> result) override
    {
        ChannelPlugin *impl = implementation();
        if (!impl) {
            result->error(QStringLiteral("unavailable"), m_loadError);
            return;
        }
        impl->handle(call, std::move(result));
    }

    // The implementation, opening its library on the first call; null (with
    // the reason in loadError()) when the library cannot be opened.
    ChannelPlugin *implementation()
    {
        if (!m_tried) {
            m_tried = true;
            QLibrary library(m_path);
            // Kept mapped to the end: the implementation's code runs until exit.
            library.setLoadHints(QLibrary::PreventUnloadHint);
            auto create = reinterpret_cast<ChannelPluginFactory>(library.resolve(m_factory));
            if (create)
                m_impl.reset(create(this));
            if (!m_impl)
                m_loadError = library.errorString();
        }
        return m_impl.get();
    }
    bool isLoaded() const { return m_impl != nullptr; }
    QString loadError() const { return m_loadError; }

    // The registrar, for the implementation (its view, its messenger).
    engine::PluginRegistrar *hostRegistrar() const { return registrar(); }

    // The sink of a held event stream while a listener is there; null
    // otherwise. The implementation sends through it. Without a name: the
    // first stream held.
    engine::EventSink *eventSink(const QString &name = QString()) const
    {
        const QString key = name.isEmpty() ? m_firstStream : name;
        const auto it = m_sinks.find(key);
        return it == m_sinks.end() ? nullptr : it->second.get();
    }

    // Holds the event stream on `name` for the implementation. Listening is
    // not using, so the library stays closed, unless openOnListen: for a
    // stream whose listener expects the implementation to start work at once.
    void holdEventStream(const QString &name, bool openOnListen = false)
    {
        if (m_firstStream.isEmpty())
            m_firstStream = name;
        engine::EventChannel(registrar()->messenger(), name)
            .setStreamHandler(
                {[this, name, openOnListen](const engine::Value &,
                                            std::unique_ptr<engine::EventSink> sink)
                     -> std::optional<engine::StreamError> {
                     m_sinks[name] = std::move(sink);
                     if (openOnListen)
                         implementation();
                     if (m_streamObserver)
                         m_streamObserver(name);
                     return std::nullopt;
                 },
                 [this, name](const engine::Value &) -> std::optional<engine::StreamError> {
                     m_sinks.erase(name);
                     if (m_streamObserver)
                         m_streamObserver(name);
                     return std::nullopt;
                 }});
    }

    // Told the name of a held stream whenever a listener comes or goes (set by
    // the implementation once it is open).
    void setStreamObserver(std::function<void(const QString &name)> observer)
    {
        m_streamObserver = std::move(observer);
    }

private:
    static QString libraryPath(const void *anchor, const QString &library)
    {
        QString dir;
#if !defined(_WIN32)
        Dl_info info{};
        if (anchor && dladdr(anchor, &info) && info.dli_fname)
            dir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#else
        Q_UNUSED(anchor);
#endif
        if (dir.isEmpty())
            dir = QCoreApplication::applicationDirPath();
        // QLibrary adds the system's prefix and suffix.
        return QDir(dir).filePath(library);
    }

    QString m_path;
    const char *m_factory;
    bool m_tried = false;
    QString m_loadError;
    QString m_firstStream;
    std::map<QString, std::unique_ptr<engine::EventSink>> m_sinks;
    std::function<void(const QString &)> m_streamObserver;
    // Declared last: the implementation goes before the sinks it may use.
    std::unique_ptr<ChannelPlugin> m_impl;
};

} // namespace zel_plugins
