/*
 * Records the course of one call in the local diagnostics ring and, for most steps, as analytics
 * events carrying the same ids. report() adds the local entry at once, while send() and
 * sendDetached() pass the event on and drop failures. start() comes first because it empties the
 * ring, and end() freezes the duration and closes the connection reports. A microphone request
 * gets its own operation object, which passes through deferrals and attempts until one result
 * finishes it; later calls for that operation are ignored.
 */
#include "core/analytics/call/call_telemetry_session.h"

#include "api/api_failure.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"

#include <QUuid>

#include <stdexcept>

namespace zel {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// "zel::RoomError" -> "RoomError"; the namespaces of a template's own name go too.
QString className(const QString &typeName)
{
    // Only the part before "<" is searched, so "ns::Box<a::B>" gives "Box<a::B>"; searching the
    // whole text would find the inner "::" and leave "B>".
    const qsizetype angle = typeName.indexOf(u'<');
    const QString head = angle < 0 ? typeName : typeName.left(angle);
    const qsizetype colons = head.lastIndexOf(QLatin1String("::"));
    if (colons < 0)
        return typeName;
    return typeName.mid(colons + 2);
}

// Sent and forgotten: a failed send is dropped.
void sendAndForget(ZelEvent event)
{
    // The event is a parameter, not a capture: parameters are kept in the coroutine's own frame,
    // while captures would die with the temporary lambda at the end of this statement. The task
    // starts at once and runs on after it is dropped.
    [](ZelEvent e) -> QCoro::Task<> {
        try {
            co_await ZelAnalytics::instance().logEvent(std::move(e));
        } catch (...) {
        }
    }(std::move(event));
}

// The awaitable form of sendAndForget(): the caller can wait for the attempt to be over but does
// not learn whether it succeeded.
QCoro::Task<> sendAwaited(ZelEvent event)
{
    try {
        co_await ZelAnalytics::instance().logEvent(std::move(event));
    } catch (...) {
    }
}

} // namespace

// The start is taken from the monotonic clock, so changing the system time does not distort
// durations. It counts from construction, not from start().
CallTelemetrySession::CallTelemetrySession(QString callId, QString kind, SnapshotProvider snapshot,
                                           CallDiagnostics &diagnostics, Clock &clock)
    : m_diagnostics(diagnostics)
    , m_clock(clock)
    , m_snapshot(std::move(snapshot))
    , m_sessionId(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_callId(std::move(callId))
    , m_kind(std::move(kind))
    , m_startedMs(clock.monotonicMs())
{}

// Runs until end() stores the duration, then keeps returning that value.
qint64 CallTelemetrySession::elapsedMs() const
{
    return m_durationMs ? *m_durationMs : m_clock.monotonicMs() - m_startedMs;
}

qint64 CallTelemetrySession::operationMs(const MicrophoneTelemetryOperation &operation) const
{
    return operation.m_durationMs ? *operation.m_durationMs
                                  : m_clock.monotonicMs() - operation.m_startedMs;
}

// Setting the flag makes later calls for the operation return early. Storing the duration lets the
// local entry and the event show the same number.
void CallTelemetrySession::finish(MicrophoneTelemetryOperation &operation)
{
    operation.m_finished = true;
    operation.m_durationMs = m_clock.monotonicMs() - operation.m_startedMs;
}

// The ids that open every local entry. An empty call id is left out, so entries made before it is
// known carry only the session id.
Json CallTelemetrySession::correlation() const
{
    Json keys = Json::object();
    keys["call_session_id"] = utf8(m_sessionId);
    if (!m_callId.isEmpty())
        keys["call_id"] = utf8(m_callId);
    return keys;
}

// The same ids in the form events take; the key names must match correlation(), or entries and
// events can no longer be matched.
ZelEventParameters CallTelemetrySession::correlationParameters() const
{
    ZelEventParameters keys{{QStringLiteral("call_session_id"), m_sessionId}};
    if (!m_callId.isEmpty())
        keys.append({QStringLiteral("call_id"), m_callId});
    return keys;
}

// Merges the ids, then the fields, then the state if asked for. A later key of the same name
// replaces the earlier value, so state keys must not reuse names from the fields. The fields must
// be a JSON object, since their keys are read.
void CallTelemetrySession::report(const QString &entry, Json fields, bool withState)
{
    Json all = correlation();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        all[it.key()] = std::move(it.value());
    if (withState && m_snapshot) {
        Json state;
        try {
            state = m_snapshot();
        } catch (...) {
            // A failing state provider costs the state keys, never the entry.
        }
        if (state.is_object()) {
            for (auto it = state.begin(); it != state.end(); ++it)
                all[it.key()] = it.value();
        }
    }
    m_diagnostics.add(entry, std::move(all));
}

// The operation id ties an event to the local entries of the same microphone request; it is left
// out for events that belong to the call as a whole.
ZelEvent CallTelemetrySession::correlated(const ZelEvent &event, const QString &operationId) const
{
    ZelEventParameters keys = correlationParameters();
    if (!operationId.isEmpty())
        keys.append({QStringLiteral("operation_id"), operationId});
    return event.withParameters(keys);
}

// Not a coroutine itself: the ids are added during the call, and the returned task holds a
// finished event and needs nothing from the session.
QCoro::Task<> CallTelemetrySession::send(ZelEvent event, QString operationId)
{
    return sendAwaited(correlated(event, operationId));
}

void CallTelemetrySession::sendDetached(ZelEvent event, QString operationId)
{
    sendAndForget(correlated(event, operationId));
}

void CallTelemetrySession::start()
{
    // Drops the entries of the previous call. Clearing does not write, so the stored text is
    // replaced only by the write that the next entry schedules.
    m_diagnostics.clear();
    report(QStringLiteral("call_session_started"), Json{{"kind", utf8(m_kind)}}, false);
    sendDetached(ZelEvents::callSessionStarted(m_kind));
}

// Affects only what is reported from now on; entries and events already made keep the ids they
// had. An empty id does not erase a known one.
void CallTelemetrySession::updateAppCallId(const QString &callId)
{
    if (!callId.isEmpty())
        m_callId = callId;
}

void CallTelemetrySession::connected(const QString &roomSid)
{
    // Only the first connection counts as joining, so a repeated signal cannot report a second
    // join with a longer time.
    if (m_ended || m_joined)
        return;
    m_joined = true;
    m_roomSid = roomSid;
    Json fields = Json::object();
    if (!roomSid.isEmpty())
        fields["room_sid"] = utf8(roomSid);
    report(QStringLiteral("call_connected"), std::move(fields), false);
    sendDetached(ZelEvents::callJoined(elapsedMs(), m_kind));
    sendDetached(ZelEvents::callConnectionState(QStringLiteral("connected"), std::nullopt,
                                                m_reconnectCount));
}

// Does not end the session: reconnects may follow, and the final summary comes from end().
void CallTelemetrySession::disconnected(const QString &reason)
{
    if (m_ended)
        return;
    report(QStringLiteral("call_disconnected"), Json{{"reason", utf8(reason)}}, false);
    sendDetached(
        ZelEvents::callConnectionState(QStringLiteral("disconnected"), reason, m_reconnectCount));
}

void CallTelemetrySession::reconnecting()
{
    if (m_ended)
        return;
    // Raised before reporting, so an attempt and its success share a number: the first pair of
    // reconnecting and reconnected both report one more than the count sent by connected().
    ++m_reconnectCount;
    report(QStringLiteral("call_reconnecting"), Json{{"count", m_reconnectCount}}, false);
    sendDetached(ZelEvents::callConnectionState(QStringLiteral("reconnecting"), std::nullopt,
                                                m_reconnectCount));
}

void CallTelemetrySession::reconnected()
{
    if (m_ended)
        return;
    report(QStringLiteral("call_reconnected"), Json{{"count", m_reconnectCount}}, false);
    sendDetached(ZelEvents::callConnectionState(QStringLiteral("reconnected"), std::nullopt,
                                                m_reconnectCount));
}

void CallTelemetrySession::reconnectTailLate(qint64 lateMs, qint64 totalMs)
{
    if (m_ended)
        return;
    report(QStringLiteral("call_reconnect_tail_late"),
           Json{{"total_ms", totalMs}, {"late_ms", lateMs}}, false);
    // The event takes the total first, the reverse of this method's own parameters. Both are
    // qint64, so the compiler would not notice a swap.
    sendDetached(ZelEvents::callReconnectTailLate(totalMs, lateMs));
}

void CallTelemetrySession::platformEvent(const QString &event)
{
    if (m_ended)
        return;
    // The name goes under "platform_event" because CallDiagnostics::add() copies fields over its
    // own keys, and a field called "event" would replace the entry's name.
    report(QStringLiteral("call_platform_event"),
           Json{{"platform", "desktop"}, {"platform_event", utf8(event)}}, false);
    sendDetached(ZelEvents::callPlatformEvent(event));
}

// Takes the state snapshot along, so the entry shows the circumstances in which publishing was
// refused.
void CallTelemetrySession::microphonePermissionBlocked(const QString &permission)
{
    if (m_ended)
        return;
    report(QStringLiteral("mic_publish_blocked"), Json{{"permission", utf8(permission)}}, true);
    sendDetached(ZelEvents::micPublishBlocked(permission));
}

QCoro::Task<> CallTelemetrySession::silentMicDetected(QString reason, int stagnantSamples,
                                                      std::optional<qint64> bytesSent,
                                                      std::optional<qint64> packetsSent)
{
    if (m_ended || m_silentMicReported)
        co_return;
    // Set before anything is awaited, so a second detection during the send returns early. The
    // session reports a silent microphone once at most.
    m_silentMicReported = true;
    Json fields{{"reason", utf8(reason)}, {"stagnant_samples", stagnantSamples}};
    // An unknown counter is left out, which keeps it distinct from a measured 0. Both counters go
    // only into the local entry.
    if (packetsSent)
        fields["packets_sent"] = *packetsSent;
    if (bytesSent)
        fields["bytes_sent"] = *bytesSent;
    report(QStringLiteral("silent_mic_detected"), std::move(fields), true);
    // The send is started here and awaited last, so recording the error does not wait for the
    // network.
    auto sending = send(ZelEvents::silentMicDetected(reason, stagnantSamples));
    ZelAnalytics::instance().recordError(
        std::make_exception_ptr(std::logic_error("Microphone RTP did not progress")));
    co_await std::move(sending);
}

// Writes the ring right away instead of leaving it to the queued write, which needs another turn
// of the event loop. It does not set m_ended, so reports are still accepted until end().
QCoro::Task<> CallTelemetrySession::markEnding(QString reason)
{
    report(QStringLiteral("call_ending"), Json{{"reason", utf8(reason)}}, false);
    CallDiagnostics &diagnostics = m_diagnostics;
    co_await diagnostics.flush();
}

// The first call makes the report; later calls ignore their reason and wait for the same result.
QCoro::Task<> CallTelemetrySession::end(QString reason)
{
    if (!m_endResult) {
        // Created before any reporting, so an end() that arrives while the report is being sent
        // finds it and does not report again.
        m_endResult.emplace();
        m_ended = true;
        // Frozen here for the entry, the event and elapsedMs(): a start at 5000 and an end at
        // 65000 give 60000 from now on.
        m_durationMs = m_clock.monotonicMs() - m_startedMs;
        report(QStringLiteral("call_ended"),
               Json{{"reason", utf8(reason)},
                    {"duration_ms", *m_durationMs},
                    {"joined", m_joined},
                    {"reconnect_count", m_reconnectCount},
                    {"publish_failures", m_publishFailures},
                    {"mic_ever_enabled", m_micEverEnabled}},
               false);
        ZelEvent event = ZelEvents::callEnded(*m_durationMs, m_reconnectCount, m_publishFailures,
                                              m_micEverEnabled, m_joined, reason)
                             .withParameters(correlationParameters());
        // The report outlives the session if need be; it touches nothing of it.
        [](ZelEvent e, SharedResult<bool> done) -> QCoro::Task<> {
            // sendAwaited() swallows a failed send, so the waiters are released in that case too.
            // The call context is cleared only after the event has been handed over.
            co_await sendAwaited(std::move(e));
            ZelAnalytics::instance().clearCallContext();
            done.setValue(true);
        }(std::move(event), *m_endResult);
    }
    // A copy in this coroutine's frame, so waiting does not depend on the session's member still
    // existing.
    const SharedResult<bool> done = *m_endResult;
    co_await done;
}

MicrophoneTelemetryOperationPtr
CallTelemetrySession::microphoneRequested(MicrophoneRequestOrigin origin, bool target)
{
    // The counter makes operation ids unique within the session: when it reaches 2, session "abc"
    // gives "abc-mic-2".
    ++m_micOperations;
    MicrophoneTelemetryOperationPtr operation(new MicrophoneTelemetryOperation(
        m_sessionId + QLatin1String("-mic-") + QString::number(m_micOperations), target, origin,
        m_clock.monotonicMs()));
    const QString originName = microphoneRequestOriginName(origin);
    report(QStringLiteral("mic_toggle_requested"),
           Json{{"operation_id", utf8(operation->id())},
                {"target", target},
                {"origin", utf8(originName)}},
           true);
    sendDetached(ZelEvents::micToggleRequested(target, originName), operation->id());
    return operation;
}

// Leaves only a local entry, no event. The stage is kept in the operation, so a later failure or
// cancellation shows that it was still waiting for the room.
void CallTelemetrySession::microphoneDeferred(const MicrophoneTelemetryOperationPtr &operation,
                                              const QString &reason)
{
    if (!operation || operation->m_finished)
        return;
    operation->m_stage = QStringLiteral("waiting_for_room");
    report(QStringLiteral("mic_toggle_deferred"),
           Json{{"operation_id", utf8(operation->id())},
                {"target", operation->target()},
                {"origin", utf8(microphoneRequestOriginName(operation->origin()))},
                {"reason", utf8(reason)}},
           true);
}

void CallTelemetrySession::microphoneAttempt(const MicrophoneTelemetryOperationPtr &operation,
                                             int attempt, const QString &stage)
{
    if (!operation || operation->m_finished)
        return;
    // The caller numbers the attempts and the last number is reported as the total: attempts 1 and
    // 2 followed by success give 2.
    operation->m_attempts = attempt;
    operation->m_stage = stage;
    report(
        QStringLiteral("mic_toggle_attempt"),
        Json{{"operation_id", utf8(operation->id())}, {"attempt", attempt}, {"stage", utf8(stage)}},
        true);
    sendDetached(ZelEvents::micToggleAttempt(operation->target(),
                                             microphoneRequestOriginName(operation->origin()),
                                             attempt),
                 operation->id());
}

// The operation stays open for another attempt. Nothing is sent and no publish failure is counted;
// that is left to microphoneFailed().
void CallTelemetrySession::microphoneAttemptFailed(const MicrophoneTelemetryOperationPtr &operation,
                                                   const std::exception_ptr &error,
                                                   const QString &stage)
{
    if (!operation || operation->m_finished)
        return;
    operation->m_stage = stage;
    report(QStringLiteral("mic_toggle_attempt_failed"),
           Json{{"operation_id", utf8(operation->id())},
                {"attempt", operation->attempts()},
                {"stage", utf8(stage)},
                {"error_code", utf8(errorCode(error))}},
           true);
}

QCoro::Task<> CallTelemetrySession::microphoneSucceeded(MicrophoneTelemetryOperationPtr operation)
{
    if (!operation || operation->m_finished)
        co_return;
    // Finished before anything is reported or awaited, so a second result arriving meanwhile is
    // ignored and operationMs() returns the stored duration.
    finish(*operation);
    // Only switching on counts, and the flag is not taken back when the microphone is switched
    // off, because end() reports whether it was ever on.
    if (operation->target())
        m_micEverEnabled = true;
    const qint64 ms = operationMs(*operation);
    report(QStringLiteral("mic_toggle_result"),
           Json{{"operation_id", utf8(operation->id())},
                {"result", "success"},
                {"attempts", operation->attempts()},
                {"duration_ms", ms}},
           true);
    co_await send(ZelEvents::micToggleResult(operation->target(),
                                             microphoneRequestOriginName(operation->origin()),
                                             QStringLiteral("success"), operation->attempts(), ms),
                  operation->id());
}

// Closes the operation after the last attempt. The caller decides through countAsPublishFailure
// whether it adds to the total that end() reports. The operation is taken by value, so it stays
// alive while the send is awaited.
QCoro::Task<> CallTelemetrySession::microphoneFailed(MicrophoneTelemetryOperationPtr operation,
                                                     std::exception_ptr error,
                                                     bool countAsPublishFailure)
{
    if (!operation || operation->m_finished)
        co_return;
    finish(*operation);
    if (countAsPublishFailure)
        ++m_publishFailures;
    const qint64 ms = operationMs(*operation);
    const QString code = errorCode(error);
    report(QStringLiteral("mic_toggle_result"),
           Json{{"operation_id", utf8(operation->id())},
                {"result", "failed"},
                {"failure_stage", utf8(operation->stage())},
                {"error_code", utf8(code)},
                {"attempts", operation->attempts()},
                {"duration_ms", ms}},
           true);
    // Started before the error is recorded and awaited afterwards, as in silentMicDetected().
    auto sending = send(ZelEvents::micToggleResult(operation->target(),
                                                   microphoneRequestOriginName(operation->origin()),
                                                   QStringLiteral("failed"), operation->attempts(),
                                                   ms, operation->stage(), code),
                        operation->id());
    ZelAnalytics::instance().recordError(error);
    co_await std::move(sending);
}

// A cancellation is no failure: no error is recorded and no counter rises. The reason appears only
// in the local entry, the duration and stage only in the event.
QCoro::Task<> CallTelemetrySession::microphoneCancelled(MicrophoneTelemetryOperationPtr operation,
                                                        QString reason)
{
    if (!operation || operation->m_finished)
        co_return;
    finish(*operation);
    const qint64 ms = operationMs(*operation);
    report(QStringLiteral("mic_toggle_result"),
           Json{{"operation_id", utf8(operation->id())},
                {"result", "cancelled"},
                {"reason", utf8(reason)},
                {"attempts", operation->attempts()}},
           false);
    co_await send(ZelEvents::micToggleResult(
                      operation->target(), microphoneRequestOriginName(operation->origin()),
                      QStringLiteral("cancelled"), operation->attempts(), ms, operation->stage()),
                  operation->id());
}

// Reduces an error to a short code. The first match wins, so the order matters: "Failed to
// publish: timeout" gives "publish_failed", not "timeout". The text is lowercased first, so the
// phrases here must be lowercase.
QString CallTelemetrySession::errorCode(const std::exception_ptr &error)
{
    const QString text = errorText(error).toLower();
    if (text.contains(QLatin1String("publisher is closed")))
        return QStringLiteral("publisher_closed");
    if (text.contains(QLatin1String("failed to publish")))
        return QStringLiteral("publish_failed");
    if (text.contains(QLatin1String("not ready")))
        return QStringLiteral("prerequisites_not_ready");
    if (text.contains(QLatin1String("permission")))
        return QStringLiteral("permission");
    if (text.contains(QLatin1String("timeout")))
        return QStringLiteral("timeout");
    // With no known phrase the error's type name stands in, cut to 100 characters; the message
    // itself is not reported.
    return className(errorTypeName(error)).left(100);
}

} // namespace zel
