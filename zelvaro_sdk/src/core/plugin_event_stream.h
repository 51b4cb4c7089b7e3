#pragma once

#include "engine/event_channel.h"

#include <QString>

#include <memory>

namespace zel {

// A plug-in's stream of events, listened to on the messenger bound when it
// starts. The messenger belongs to the engine and goes with it, while the
// listener's owner may outlive the engine (a service, or a view closed after
// the client's window): a stream that ends after its messenger went forgets
// its listener without touching the freed messenger.
class PluginEventStream
{
public:
    explicit PluginEventStream(QString channel);
    ~PluginEventStream();
    PluginEventStream(const PluginEventStream &) = delete;
    PluginEventStream &operator=(const PluginEventStream &) = delete;

    // Starts listening on the messenger bound now; false (and nothing
    // listens) when none is bound. A stream already running ends first.
    bool listen(engine::EventStreamListener::Callbacks callbacks);
    // Tells the plug-in that the stream ends while the messenger it listened
    // on is still the bound one; otherwise only forgets it.
    void end();
    bool isListening() const { return m_listener != nullptr; }
    // Listening, on a messenger that is no longer the bound one (its engine
    // went, or another was bound): no events will come.
    bool isStale() const;

private:
    QString m_channel;
    std::unique_ptr<engine::EventStreamListener> m_listener;
    // Never dereferenced here, only compared with the one bound now.
    engine::BinaryMessenger *m_listenedOn = nullptr;
};

} // namespace zel
