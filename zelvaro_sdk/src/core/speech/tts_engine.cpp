/*
 * Sends speech commands over a method channel and turns the state events coming back into one
 * completion per utterance. speak sets m_pending, a "speaking" event then sets m_spoke, and only a
 * "ready" event that finds both set calls m_onComplete. Stopping clears both flags before the call
 * goes out, so the "ready" it causes is not reported as an end.
 */
#include "core/speech/tts_engine.h"

#include "core/channel_call.h"
#include "utils/detached.h"

#include <QPointer>

#include <algorithm>

namespace zel {

TtsEngine::TtsEngine(QObject *parent)
    : QObject(parent)
    , m_events(QString::fromLatin1(kEvents))
{
    listen();
}

TtsEngine::~TtsEngine() = default;

double TtsEngine::pluginRate(double rate)
{
    // Maps 0 to 1 onto -1 to 1 with 0.5 as the middle: 0.1 becomes -0.8 and 1.0 stays 1.0.
    return std::clamp((rate - 0.5) * 2.0, -1.0, 1.0);
}

void TtsEngine::listen()
{
    // An event may arrive after this object is destroyed, so the handlers hold a QPointer and do
    // nothing once it is null.
    const QPointer<TtsEngine> self(this);
    m_events.listen({[self](const engine::Value &event) {
                         const engine::Value *state = event.find("state");
                         if (self && state)
                             self->onState(state->toQString());
                     },
                     [self](const QString &code, const QString &message) {
                         if (self && self->m_onError)
                             self->m_onError(code + QLatin1Char(' ') + message);
                     },
                     {}});
}

void TtsEngine::onState(const QString &state)
{
    if (state == QLatin1String("speaking")) {
        if (m_pending)
            m_spoke = true;
    } else if (state == QLatin1String("ready")) {
        if (m_pending && m_spoke) {
            // The flags are cleared before the callback because it may call speak for the next
            // sentence at once; clearing them afterwards would wipe out that new utterance.
            m_pending = false;
            m_spoke = false;
            if (m_onComplete)
                m_onComplete();
        }
    } else if (state == QLatin1String("error")) {
        m_pending = false;
        if (m_onError)
            m_onError(QStringLiteral("engine error"));
    }
}

QCoro::Task<> TtsEngine::speak(QString text)
{
    m_pending = true;
    m_spoke = false;
    engine::ValueMap args{{engine::Value("text"), engine::Value(text)}};
    auto call = invokeChannelMethod(QString::fromLatin1(kChannel), QStringLiteral("speak"),
                                    engine::Value(std::move(args)));
    try {
        co_await std::move(call);
    } catch (...) {
        // Without this, a later "ready" could be taken for the end of an utterance that never
        // began.
        m_pending = false;
        throw;
    }
}

QCoro::Task<> TtsEngine::setRate(double rate)
{
    engine::ValueMap args{{engine::Value("rate"), engine::Value(pluginRate(rate))}};
    auto call = invokeChannelMethod(QString::fromLatin1(kChannel), QStringLiteral("setRate"),
                                    engine::Value(std::move(args)));
    co_await std::move(call);
}

QCoro::Task<> TtsEngine::stop()
{
    // A stop returns the engine to ready: that is no end of an utterance.
    m_pending = false;
    m_spoke = false;
    auto call = invokeChannelMethod(QString::fromLatin1(kChannel), QStringLiteral("stop"));
    co_await std::move(call);
}

void TtsEngine::stopUnawaited()
{
    m_pending = false;
    m_spoke = false;
    auto call = invokeChannelMethod(QString::fromLatin1(kChannel), QStringLiteral("stop"));
    // The task is passed as a parameter, not captured: parameters live in the coroutine's frame,
    // while captures would go with the temporary lambda at the end of this statement.
    detached(
        [](QCoro::Task<engine::Value> task) -> QCoro::Task<> {
            try {
                co_await std::move(task);
            } catch (...) {
                // Stopping on the way out: nothing is left to tell.
            }
        }(std::move(call)),
        QStringLiteral("tts stop"));
}

} // namespace zel
