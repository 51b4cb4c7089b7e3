#pragma once

#include "engine/event_channel.h"
#include "plugins/channel_plugin.h"

#include <QPointer>
#include <QTextToSpeech>

namespace zel_plugins {

// Read-aloud on "zelvaro/text_to_speech":
//   "isAvailable" → bool
//   "speak" {text} → true; error "unavailable" without a speech engine
//   "stop", "pause", "resume" → null
//   "setLanguage" {language}, "setRate" {rate -1..1}, "setVolume" {volume 0..1} → bool
//   "getLanguages" → list of BCP 47 names
// "zelvaro/text_to_speech/events" streams {"state": "ready"|"speaking"|"paused"|"error"}.
// The speech engine is created on first use, so start-up never waits for it.
class TextToSpeechPlugin : public ChannelPlugin
{
public:
    static void registerWith(engine::PluginRegistrar *registrar);
    ~TextToSpeechPlugin() override;

    void handle(const engine::MethodCall &call,
                std::unique_ptr<engine::MethodResult> result) override;

private:
    QTextToSpeech *speech();
    static QString stateName(QTextToSpeech::State state);

    bool m_triedEngine = false;
    QPointer<QTextToSpeech> m_speech;
    std::unique_ptr<engine::EventSink> m_sink;
};

} // namespace zel_plugins
