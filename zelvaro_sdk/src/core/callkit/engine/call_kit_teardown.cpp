// The end of a call: the bounded teardown of its room, the failure of a join,
// a superseded native call and room, and the reconnect tail watchdog's reports.
#include "api/api_failure.h"
#include "core/analytics/call/call_diagnostics.h"
#include "core/analytics/call/call_telemetry_session.h"
#include "core/analytics/zel_event_json.h"
#include "core/callkit/chat/call_chat_feed.h"
#include "core/callkit/engine/call_kit.h"
#include "core/callkit/engine/teardown/join_failure_reason.h"
#include "core/callkit/engine/teardown/probe_then_disconnect.h"
#include "core/callkit/engine/teardown/retire_superseded_room.h"
#include "core/callkit/engine/teardown/yield_once.h"
#include "core/callkit/support/agenda_tracker.h"
#include "utils/detached.h"
#include "utils/logger.h"

#include <stdexcept>

namespace zel {

namespace {
// Coroutines of their own, not coroutine lambdas: a lambda's captures die
// with the lambda, while these may outlive it (an operation past its limit).
QCoro::Task<std::optional<QString>> askTransport(QPointer<Room> room, RoomTransport transport)
{
    // The check runs when the query is called, not when it was built, because the pointer clears
    // itself if the room is destroyed in between. Throwing makes a vanished room a failed
    // question, distinct from an answer of no value.
    if (!room)
        throw std::runtime_error("room is gone");
    auto asking = room->transportState(transport);
    co_return co_await std::move(asking);
}

// A room that is already gone counts as a failure here, whereas disposeRoom below treats the same
// case as work already done.
QCoro::Task<> disconnectRoom(QPointer<Room> room)
{
    if (!room)
        throw std::runtime_error("room is gone");
    auto leaving = room->disconnect();
    co_await std::move(leaving);
}

QCoro::Task<> disposeRoom(QPointer<Room> room)
{
    if (!room)
        co_return;
    auto disposing = room->dispose();
    co_await std::move(disposing);
}

// Gives an empty function when there is no room or it lacks the transport, so the probe receives
// no question for it. Otherwise the returned closure holds a guarded pointer, never the raw one,
// since it may be called after the room is destroyed.
TeardownTransportProbe::Query transportQuery(Room *room, RoomTransport transport)
{
    if (!room || !room->hasTransport(transport))
        return {};
    QPointer<Room> guard = room;
    return [guard, transport] { return askTransport(guard, transport); };
}
} // namespace

// Competes with endCall for the same hook: both take it out of m_options by exchange, so whichever
// comes first gets it and the other finds it empty.
void CallKit::runOnCallEnded()
{
    if (!m_options.onCallEnded)
        return;
    // Cleared before it runs: it runs at most once, even if it starts another call.
    auto onEnded = std::exchange(m_options.onCallEnded, nullptr);
    onEnded();
}

// Ends the current call in a fixed order: mark it ended, stop the microphone work, end the native
// call, silence room events, tear down the room, then close the transcript, chat and telemetry.
// Each co_await may let other code run, so objects of this call are held in locals and compared
// with the members before shared state is changed.
QCoro::Task<> CallKit::endCall(QString reason)
{
    // The flag is set before the first suspension, so a second endCall for the same call returns
    // here instead of running the teardown twice. An empty actor id also returns, leaving m_ended
    // untouched.
    if (m_ended || m_options.actorId.isEmpty())
        co_return;
    m_ended = true;
    m_microphoneBlocked = true;
    // Taking the session out of the member means later events on this object no longer reach it
    // through m_telemetry. The local keeps it alive until end() at the bottom.
    const std::shared_ptr<CallTelemetrySession> telemetry = std::exchange(m_telemetry, nullptr);
    if (telemetry) {
        auto marking = telemetry->markEnding(reason);
        co_await std::move(marking);
    }
    stopMicrophoneHealthMonitor();
    m_reconnectTail.stop();
    {
        auto cancelling = cancelPendingMicrophone();
        co_await std::move(cancelling);
    }
    // From here the call id is read from this copy, so a change of m_options during a wait cannot
    // point the native end at another call.
    const CallOptions options = m_options;
    QPointer<Room> room = m_room.get();
    // What belongs to this call: a call started while the teardown below
    // waits (up to its limits) has its own, which this end leaves alone.
    const std::shared_ptr<CallTranscriptSession> transcript = m_transcript;
    const std::shared_ptr<CallChatFeed> chatFeed = m_chatFeed;
    co_await yieldOnce(this);

    m_agenda->stop();
    // The sound service's end-of-call hook has nothing to play on the desktop.
    slog().info(QStringLiteral("[endCall] fromPushKit=false ") + options.callId);
    if (!options.callId.isEmpty()) {
        // A failed native end is logged and recorded but does not stop the teardown, since the
        // room still has to be left.
        std::exception_ptr failure;
        try {
            auto ending = m_provider.endNativeCall(options.callId);
            co_await std::move(ending);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            slog().warning(QStringLiteral("Failed to end native call"), errorText(failure));
            recordFailure(failure, {{QStringLiteral("call_id"), options.callId}});
        }
    }
    // Zero means no timer is pending, so the id is reset along with the cancel.
    if (m_reactionTimer) {
        m_clock.cancelTimer(m_reactionTimer);
        m_reactionTimer = 0;
    }
    {
        // No room event reaches the engine after this.
        auto clearing = m_roomEvents.clear();
        co_await std::move(clearing);
    }
    Q_EMIT changed();
    // The hook leaves the member here and travels with the request, so a later runOnCallEnded
    // finds nothing to run.
    std::function<void()> onCallEnded = std::exchange(m_options.onCallEnded, nullptr);

    // Read once, before the teardown can alter it, so the reported lk_state_at_end and the
    // request's connected flag agree. A missing room reads as Disconnected.
    const RoomConnectionState state =
        room ? room->connectionState() : RoomConnectionState::Disconnected;
    const ZelEventParameters keys = teardownKeys(telemetry.get(), roomConnectionStateName(state));
    std::exception_ptr unexpected;
    try {
        TeardownRequest request;
        request.onCallEnded = std::move(onCallEnded);
        // Both closures carry the guarded pointer, so an operation started or resumed late does
        // not keep the room alive and can see that it has gone.
        request.disconnect = [room] { return disconnectRoom(room); };
        request.dispose = [room] { return disposeRoom(room); };
        request.keys = keys;
        // Any state except Disconnected counts as connected, so a room that is not fully connected
        // still goes through the disconnect path.
        request.connected = state != RoomConnectionState::Disconnected;
        request.report = [this, reason](const QString &stage, const std::exception_ptr &error,
                                        const ZelEventParameters &reportKeys) {
            reportTeardownFailure(stage, error, reportKeys, reason);
        };
        // A transport that cannot be asked changes nothing on this client.
        request.probeFailure = [](const QString &, const std::exception_ptr &) {};
        request.probe = std::make_shared<TeardownTransportProbe>(m_clock);
        request.publisher = transportQuery(room, RoomTransport::Publisher);
        request.subscriber = transportQuery(room, RoomTransport::Subscriber);
        const CallCleanupCoordinator coordinator(m_clock, this);
        auto tearing = probeThenDisconnect(coordinator, m_clock, std::move(request));
        const CallDisconnectOutcome outcome = co_await std::move(tearing);
        // After either outcome the room may still be working, so it is marked busy for retireRoom
        // to pass on. The mark is true only if the engine still holds this same room.
        if (outcome == CallDisconnectOutcome::timedOut ||
            outcome == CallDisconnectOutcome::abandoned)
            m_roomBusy = room && room == m_room.get();
        // Completed and notConnected are the ordinary endings and stay out of the log; any other
        // outcome is named in a warning.
        if (outcome != CallDisconnectOutcome::completed &&
            outcome != CallDisconnectOutcome::notConnected)
            slog().warning(QStringLiteral("[endCall] LiveKit teardown ") +
                           callDisconnectOutcomeName(outcome));
    } catch (...) {
        unexpected = std::current_exception();
    }
    if (unexpected)
        slog().warning(QStringLiteral("Unexpected failure during LiveKit teardown"),
                       errorText(unexpected));

    // If another room has taken its place during the waits, the audio session flag belongs to that
    // one and is left as it is.
    if (room && room == m_room.get())
        m_audioSessionActive = false;
    slog().info(QStringLiteral("[CallKit] endCall finish"));
    // The transcript stops listening but stays readable until the next call
    // begins; the chat feed goes.
    if (transcript)
        transcript->dispose();
    if (chatFeed)
        chatFeed->dispose();
    // Only this call's feed is dropped; a feed installed by a newer call stays in the member.
    if (m_chatFeed == chatFeed)
        m_chatFeed.reset();
    // Telemetry closes last, after the teardown reports that carry its ids.
    if (telemetry) {
        auto ending = telemetry->end(reason);
        co_await std::move(ending);
    }
}

// Ids that are still empty are left out rather than sent blank. A session with a call id but no
// room sid gives call_session_id, call_id and lk_state_at_end; without a session only
// lk_state_at_end remains.
ZelEventParameters CallKit::teardownKeys(const CallTelemetrySession *telemetry,
                                         const QString &stateAtEnd) const
{
    ZelEventParameters keys;
    if (telemetry) {
        keys.append({QStringLiteral("call_session_id"), telemetry->callSessionId()});
        if (!telemetry->callId().isEmpty())
            keys.append({QStringLiteral("call_id"), telemetry->callId()});
        if (!telemetry->roomSid().isEmpty())
            keys.append({QStringLiteral("room_sid"), telemetry->roomSid()});
    }
    keys.append({QStringLiteral("lk_state_at_end"), stateAtEnd});
    return keys;
}

void CallKit::recordFailure(const std::exception_ptr &error, const ZelEventParameters &keys)
{
    // The error recorder does nothing on this client: the call's diagnostics
    // keep the failure and its keys, so the last call's history shows it.
    // The ring is stored: texts go in with their secrets reduced.
    nlohmann::ordered_json fields;
    fields["error"] = redactSecrets(errorText(error)).toStdString();
    // Keys are written after the error text, so a key named "error" would replace it, and a
    // repeated key keeps its last value.
    for (const auto &[key, value] : keys)
        fields[key.toStdString()] = zelEventValueJson(value);
    m_deps.diagnostics->add(QStringLiteral("call_error"), std::move(fields));
    m_deps.recordError(error, keys);
}

void CallKit::reportTeardownFailure(const QString &stage, const std::exception_ptr &error,
                                    const ZelEventParameters &keys, const QString &endReason)
{
    slog().warning(QStringLiteral("[endCall] LiveKit teardown ") + stage + QStringLiteral(": ") +
                   errorText(error));
    // A disconnect that fails late is only logged; it adds no entry to the diagnostics.
    if (stage == QLatin1String("disconnect_late_failure"))
        return;
    // This runs as a callback of the teardown, so a failure while building or recording the report
    // is logged here and not thrown back into it.
    try {
        ZelEventParameters all = keys;
        all.append({QStringLiteral("teardown_stage"), stage});
        all.append({QStringLiteral("end_reason"), endReason});
        recordFailure(error, all);
    } catch (...) {
        slog().warning(QStringLiteral("[endCall] teardown report failed: ") +
                       errorText(std::current_exception()));
    }
}

// Handles a failed join only while it still belongs to the current call. Requests waiting for the
// microphone fail with the join's own error before endCall cancels whatever is pending, and
// telemetry is told of the disconnect before endCall takes the session away.
QCoro::Task<> CallKit::handleJoinFailure(std::exception_ptr error, int generation,
                                         QPointer<Room> room)
{
    const QString reason = joinFailureReason(error);
    // A join whose room was retired under it (a new call is being made)
    // belongs to no call any more, even before the new call counts.
    if (joinSuperseded(generation, room)) {
        slog().info(QStringLiteral("[CallKit] join of an ended call failed: ") + reason +
                    QLatin1Char(' ') + errorText(error));
        co_return;
    }
    failPendingMicrophone(error);
    if (m_telemetry)
        m_telemetry->disconnected(QStringLiteral("join_failed"));
    slog().warning(QStringLiteral("Failed to join room (") + reason + QLatin1Char(')'),
                   errorText(error));
    Q_EMIT changed();
    showJoinFailed();
    // Detached so that the failed join does not wait for the teardown. The join's reason becomes
    // part of the end reason, after "join_failed_".
    detached(endCall(QStringLiteral("join_failed_") + reason),
             QStringLiteral("join_failed_end_call"));
}

// Ends the previous call's native record before the next call takes over. It does nothing when
// there is no id, when both calls share the id and so the record is still needed, or when endCall
// has already taken charge of it.
QCoro::Task<> CallKit::endSupersededNativeCall(const CallOptions &next)
{
    // Copied because m_options may change while the native end is awaited, and the failure report
    // must name the old call.
    const QString callId = m_options.callId;
    if (callId.isEmpty() || callId == next.callId || m_ended)
        co_return;
    if (m_telemetry)
        m_telemetry->platformEvent(QStringLiteral("call_superseded_unended"));
    slog().info(QStringLiteral("[CallKit] ending superseded native call ") + callId);
    std::exception_ptr failure;
    try {
        auto ending = m_provider.endNativeCall(callId);
        co_await std::move(ending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        slog().warning(QStringLiteral("Failed to end superseded native call"), errorText(failure));
        recordFailure(failure, {{QStringLiteral("call_id"), callId}});
    }
}

// Takes ownership of the old room and hands it on. The busy mark describes that room alone, so it
// is passed along and cleared in one step, and the next room starts without it.
QCoro::Task<> CallKit::retireRoom(std::unique_ptr<Room> room)
{
    auto retiring =
        retireSupersededRoom(m_clock, std::move(room), this, std::exchange(m_roomBusy, false));
    const bool wasConnected = co_await std::move(retiring);
    if (wasConnected && m_telemetry)
        m_telemetry->platformEvent(QStringLiteral("superseded_room_connected"));
}

// Treats the connection as restored although the event never came: telemetry is told, and
// microphone requests held back during the reconnect are released.
void CallKit::onReconnectTailSkipped()
{
    slog().warning(QStringLiteral("[CallKit] reconnected without RoomReconnectedEvent"));
    if (m_telemetry) {
        m_telemetry->platformEvent(QStringLiteral("reconnect_tail_skipped"));
        m_telemetry->reconnected();
    }
    flushPendingMicrophone();
    Q_EMIT changed();
}

// The event did arrive after the watchdog had acted, so only the delay is noted; the microphone is
// not flushed a second time.
void CallKit::onReconnectTailLate(qint64 totalMs, qint64 lateMs)
{
    slog().info(QStringLiteral("[CallKit] RoomReconnectedEvent late: ") + QString::number(lateMs) +
                QStringLiteral(" ms after the watchdog"));
    if (m_telemetry)
        m_telemetry->reconnectTailLate(lateMs, totalMs);
}

// Records the missing event as a failure with a snapshot of the room. With skippedAtMs 3000 and
// sinceSkipMs 5000, the keys say the watchdog waited 3000 ms and the loss was settled 5000 ms
// later.
void CallKit::onReconnectTailLost(qint64 skippedAtMs, qint64 sinceSkipMs, const QString &reason)
{
    slog().warning(QStringLiteral("[CallKit] RoomReconnectedEvent lost (") + reason +
                   QStringLiteral(", ") + QString::number(sinceSkipMs) +
                   QStringLiteral(" ms after the watchdog)"));
    try {
        // The room or its participant may be gone by now; the snapshot then reports zero tracks
        // and a muted microphone, and zero remote participants if there is no room.
        const LocalParticipant *local = m_room ? m_room->localParticipant() : nullptr;
        const TrackPublicationPtr mic =
            local ? local->publicationBySource(TrackSource::Microphone) : TrackPublicationPtr{};
        const ZelEventParameters keys{
            {QStringLiteral("reconnect_tail_wait_ms"), skippedAtMs},
            {QStringLiteral("reconnect_tail_confirm_ms"), sinceSkipMs},
            {QStringLiteral("reconnect_tail_resolved_by"), reason},
            {QStringLiteral("lk_published_tracks"),
             qint64(local ? local->trackPublications().size() : 0)},
            {QStringLiteral("lk_remote_participants"),
             qint64(m_room ? m_room->remoteParticipants().size() : 0)},
            {QStringLiteral("lk_mic_muted"), mic ? mic->isMuted() : true},
        };
        // Nothing was thrown, so an exception is made to fit recordFailure, which takes only
        // exception pointers.
        recordFailure(std::make_exception_ptr(std::runtime_error(
                          "LiveKit reconnect finished without RoomReconnectedEvent")),
                      keys);
    } catch (...) {
        slog().warning(QStringLiteral("[CallKit] reconnect tail report failed: ") +
                       errorText(std::current_exception()));
    }
}

} // namespace zel
