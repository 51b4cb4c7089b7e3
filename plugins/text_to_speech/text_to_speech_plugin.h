#pragma once

#include "plugins/lazy_channel_plugin.h"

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
// This is the implementation library's side (text_to_speech_impl), created on
// the first call by the thin plug-in that holds both channels; the speech
// engine itself is created on first use as well.
class TextToSpeechPlugin : public ChannelPlugin
{
public:
    explicit TextToSpeechPlugin(LazyChannelPlugin *host)
        : m_host(host)
    {}
    ~TextToSpeechPlugin() override;

    void handle(const engine::MethodCall &call,
                std::unique_ptr<engine::MethodResult> result) override;

private:
    QTextToSpeech *speech();
    static QString stateName(QTextToSpeech::State state);

    LazyChannelPlugin *m_host;
    bool m_triedEngine = false;
    QPointer<QTextToSpeech> m_speech;
};

} // namespace zel_plugins
