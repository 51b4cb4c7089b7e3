#pragma once

#include "core/plugin_event_stream.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

namespace zel {

// The read-aloud engine as the client sees it: a thin client of the
// text-to-speech plug-in's channel. `speak` returns once the engine took the
// text; the end of the utterance arrives through the completion callback (the
// engine's state going from speaking back to ready).
class TtsEngine : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kChannel = "zelvaro/text_to_speech";
    static constexpr const char *kEvents = "zelvaro/text_to_speech/events";

    explicit TtsEngine(QObject *parent = nullptr);
    ~TtsEngine() override;

    QCoro::Task<> speak(QString text);
    // rate: 0.1 to 1.0, 0.5 the normal speed.
    QCoro::Task<> setRate(double rate);
    QCoro::Task<> stop();
    // Tells the engine to stop without waiting for its answer.
    void stopUnawaited();

    void onComplete(std::function<void()> callback) { m_onComplete = std::move(callback); }
    void onError(std::function<void(const QString &error)> callback)
    {
        m_onError = std::move(callback);
    }

    // The plug-in's rate (-1 to 1, 0 normal) for a rate of 0.1 to 1.0.
    static double pluginRate(double rate);

private:
    void listen();
    void onState(const QString &state);

    // Ends with the engine object; it may outlive the client's engine.
    PluginEventStream m_events;
    std::function<void()> m_onComplete;
    std::function<void(const QString &)> m_onError;
    // An utterance was handed over and has not ended or been stopped.
    bool m_pending = false;
    // The engine reported speaking since the utterance was handed over.
    bool m_spoke = false;
};

} // namespace zel
