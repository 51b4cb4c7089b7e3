/*
 * Ties an event listener to the messenger it started on and compares that with the bound one to
 * decide how the listener ends. Destroying the stream ends it too.
 */
#include "core/plugin_event_stream.h"

#include "core/app_binding.h"

namespace zel {

PluginEventStream::PluginEventStream(QString channel)
    : m_channel(std::move(channel))
{}

PluginEventStream::~PluginEventStream()
{
    end();
}

bool PluginEventStream::listen(engine::EventStreamListener::Callbacks callbacks)
{
    // Ends the old listener first, so even a call that then returns false leaves nothing
    // listening.
    end();
    engine::BinaryMessenger *messenger = AppBinding::messenger();
    if (!messenger)
        return false;
    m_listenedOn = messenger;
    m_listener = std::make_unique<engine::EventStreamListener>(messenger, m_channel);
    m_listener->listen(std::move(callbacks));
    return true;
}

void PluginEventStream::end()
{
    if (!m_listener)
        return;
    // Decided before the reset below, since isStale() needs both the listener and the remembered
    // messenger.
    if (isStale())
        m_listener->abandon();
    else
        m_listener->cancel();
    m_listener.reset();
    m_listenedOn = nullptr;
}

bool PluginEventStream::isStale() const
{
    return m_listener && AppBinding::messenger() != m_listenedOn;
}

} // namespace zel
