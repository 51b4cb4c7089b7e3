#include "deep_links_plugin.h"

#include "engine/engine.h"

#include <QSet>

namespace zel_plugins {

namespace {
// Never freed: the engine's plug-ins can be freed after the program's statics
// (exit() when the display goes away), and each leaves this set as it goes.
QSet<DeepLinksPlugin *> &livePlugins()
{
    static auto *set = new QSet<DeepLinksPlugin *>;
    return *set;
}
} // namespace

void DeepLinksPlugin::registerWith(engine::PluginRegistrar *registrar)
{
    auto *plugin = install(registrar, QStringLiteral("zelvaro/deep_links"),
                           std::make_unique<DeepLinksPlugin>());
    plugin->m_initialLink = initialLinkFrom(registrar->engine()->project().entryArguments);
    engine::EventChannel events(registrar->messenger(),
                                QStringLiteral("zelvaro/deep_links/events"));
    events.setStreamHandler(
        {[plugin](const engine::Value &,
                  std::unique_ptr<engine::EventSink> sink) -> std::optional<engine::StreamError> {
             plugin->m_sink = std::move(sink);
             // The link the program was started with is the first incoming
             // link: the client listens once it can open links (a session
             // restored), and the link waits until then. It is handed out once;
             // a later listener does not open it again.
             if (!plugin->m_initialLinkDelivered && !plugin->m_initialLink.isEmpty()) {
                 plugin->m_initialLinkDelivered = true;
                 plugin->m_sink->success(engine::Value(plugin->m_initialLink));
             }
             return std::nullopt;
         },
         [plugin](const engine::Value &) -> std::optional<engine::StreamError> {
             plugin->m_sink.reset();
             return std::nullopt;
         }});
}

DeepLinksPlugin::DeepLinksPlugin()
{
    livePlugins().insert(this);
}

DeepLinksPlugin::~DeepLinksPlugin()
{
    livePlugins().remove(this);
}

void DeepLinksPlugin::handle(const engine::MethodCall &call,
                             std::unique_ptr<engine::MethodResult> result)
{
    if (call.method == QLatin1String("getInitialLink")) {
        result->success(m_initialLink.isEmpty() ? engine::Value() : engine::Value(m_initialLink));
        return;
    }
    result->notImplemented();
}

void DeepLinksPlugin::deliverLink(const QString &link)
{
    for (DeepLinksPlugin *p : livePlugins()) {
        if (p->m_sink && p->m_sink->isActive())
            p->m_sink->success(engine::Value(link));
    }
}

QString DeepLinksPlugin::initialLinkFrom(const std::vector<std::string> &arguments)
{
    for (const auto &arg : arguments) {
        const QUrl url(QString::fromStdString(arg), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1 &&
            !url.isLocalFile())
            return url.toString();
    }
    return {};
}

} // namespace zel_plugins
