// The engine's side of the room: its events, the client attributes, the
// metadata reactions and raised hands, and the screen-share spotlight.
#include "api/api_failure.h"
#include "core/analytics/call/call_telemetry_session.h"
#include "core/analytics/call/thermal_video_governor.h"
#include "core/callkit/chat/call_chat_feed.h"
#include "core/callkit/engine/call_kit.h"
#include "core/callkit/engine/client_attributes.h"
#include "utils/bounded_json.h"
#include "utils/detached.h"
#include "utils/logger.h"

#include <QTimer>

namespace zel {

namespace {
constexpr qint64 kReactionLifetimeMs = 10'000;
} // namespace

void CallKit::onRoomEvent(const RoomEvent &event)
{
    using Type = RoomEvent::Type;
    switch (event.type) {
    case Type::Connected:
        detached(onConnected(m_telemetry), QStringLiteral("call_connected"));
        m_micHealth->start();
        // The intent that waited for the room, once the connect has settled.
        QTimer::singleShot(0, this, [this] { flushPendingMicrophone(); });
        Q_EMIT changed();
        return;
    case Type::Reconnecting:
        if (m_telemetry)
            m_telemetry->reconnecting();
        m_reconnectTail.reconnecting();
        Q_EMIT changed();
        return;
    case Type::Reconnected:
        // A late event was already counted when the watchdog reported the skip.
        if (!m_reconnectTail.reconnected() && m_telemetry)
            m_telemetry->reconnected();
        flushPendingMicrophone();
        Q_EMIT changed();
        return;
    case Type::RecordingStatusChanged:
        Q_EMIT changed();
        return;
    case Type::Disconnected:
        onDisconnected(event.reason);
        return;
    case Type::ParticipantConnected:
        m_thermalVideo->apply();
        m_translate.alignSubscriptions();
        Q_EMIT changed();
        return;
    case Type::ParticipantDisconnected:
        stopShareRemoteScreen(event.identity);
        m_translate.alignSubscriptions();
        Q_EMIT changed();
        return;
    case Type::TrackPublished:
        if (event.kind == TrackKind::Video && event.source == TrackSource::ScreenShare) {
            // A new screen share always takes the spotlight.
            m_selected = {m_room ? m_room->participant(event.identity) : nullptr, true};
            if (!m_screenSharers.contains(event.identity))
                m_screenSharers.append(event.identity);
        }
        m_translate.alignSubscriptions();
        Q_EMIT changed();
        return;
    case Type::TrackUnpublished:
        if (event.kind == TrackKind::Video && event.source == TrackSource::ScreenShare)
            stopShareRemoteScreen(event.identity);
        m_translate.alignSubscriptions();
        Q_EMIT changed();
        return;
    case Type::TrackSubscribed:
        m_thermalVideo->apply();
        m_translate.alignSubscriptions();
        m_speaking.onTrackSubscribed(event);
        return;
    case Type::TrackUnsubscribed:
        m_translate.alignSubscriptions();
        m_speaking.onTrackUnsubscribed(event);
        return;
    case Type::LocalTrackPublished:
    case Type::LocalTrackUnpublished:
        Q_EMIT changed();
        return;
    case Type::ParticipantMetadataUpdated:
        onMetadataUpdated(event.identity, event.metadata);
        return;
    case Type::TrackMuted:
    case Type::TrackUnmuted:
    case Type::ParticipantAttributesChanged:
    case Type::ConnectionQualityChanged:
    case Type::ActiveSpeakersChanged:
        // Read by the tiles from the participants themselves.
        return;
    }
}

bool CallKit::endedByTheConnection(const QString &reason)
{
    return reason == QLatin1String(kRoomMediaFailedReason) ||
           reason == QLatin1String(kRoomResumeTimeoutReason) ||
           reason == QLatin1String(kRoomResumeRefusedReason);
}

QCoro::Task<> CallKit::onConnected(std::shared_ptr<CallTelemetrySession> telemetry)
{
    detached(publishClientAttributes(), QStringLiteral("client_attributes"));
    QPointer<Room> room = m_room.get();
    if (!room)
        co_return;
    if (const std::shared_ptr<CallTranscriptSession> transcript = m_transcript) {
        transcript->attachRoom(room);
        detached(
            [](std::shared_ptr<CallTranscriptSession> session) -> QCoro::Task<> {
                auto loading = session->loadHistory();
                co_await std::move(loading);
            }(transcript),
            QStringLiteral("transcript_history"));
    }
    std::exception_ptr failure;
    try {
        auto asking = room->serverId();
        const QString sid = co_await std::move(asking);
        if (telemetry)
            telemetry->connected(sid);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        slog().warning(QStringLiteral("[CallKit] room sid unavailable"), errorText(failure));
}

void CallKit::onDisconnected(const QString &reason)
{
    m_reconnectTail.stop(QStringLiteral("disconnected"));
    if (auto telemetry = m_telemetry)
        telemetry->disconnected(reason);
    detached(m_micIntents->cancelPending(), QStringLiteral("microphone_cancel"));
    if (auto telemetry = m_telemetry) {
        // Not waited for: the end's report goes on in the background.
        detached(telemetry->end(reason), QStringLiteral("call_disconnected"));
    }
    // The call is over as surely as a left one: its chat feed goes, and with
    // it the quiet it kept on the chat's notifications.
    if (const std::shared_ptr<CallChatFeed> feed = std::exchange(m_chatFeed, nullptr))
        feed->dispose();
    Q_EMIT changed();
    // A call whose connection or media could not be brought back ends with
    // the message a call that cannot connect shows, and the log says why.
    if (endedByTheConnection(reason)) {
        slog().warning(QStringLiteral("[CallKit] the call ended: its connection could not be "
                                      "resumed (") +
                       reason + QLatin1Char(')'));
        showJoinFailed();
    } else {
        slog().info(QStringLiteral("[CallKit] the room ended the call: ") + reason);
    }
    runOnCallEnded();
}

void CallKit::onMetadataUpdated(const QString &identity, const QString &metadata)
{
    const ParticipantMetadata parsed = participantMetadataParse(metadata);
    if (!parsed.reactions.raisedHand) {
        m_raisedHands.remove(identity);
        return;
    }
    if (m_raisedHands.contains(identity))
        return;
    m_raisedHands.insert(identity);
    // The sound service's raised-hand hook has nothing to play on the desktop.
}

void CallKit::stopShareRemoteScreen(const QString &identity)
{
    m_screenSharers.removeAll(identity);
    if (!m_selected.screenShare || m_selected.identity != identity)
        return;
    if (m_screenSharers.isEmpty()) {
        m_selected = {};
        return;
    }
    const QString latest = m_screenSharers.last();
    if (RemoteParticipant *sharer = m_room ? m_room->remoteParticipant(latest) : nullptr)
        m_selected = {sharer, true};
}

QCoro::Task<> CallKit::publishClientAttributes()
{
    QPointer<Room> room = m_room.get();
    if (!room || !room->localParticipant())
        co_return;
    std::exception_ptr failure;
    try {
        auto reading = m_deps.appVersion();
        const QString version = co_await std::move(reading);
        if (!room || !room->localParticipant())
            co_return;
        auto writing = room->localParticipant()->setAttributes(
            ClientAttributes::build(version, m_deps.territory()));
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    // The call goes on without them.
    if (failure)
        slog().fine(QStringLiteral("[CallKit] client attributes not written"));
}

ParticipantMetadata CallKit::participantMetadataParse(const QString &metadata)
{
    if (metadata.isEmpty())
        return ParticipantMetadata::fromJson(Json::object());
    // Another participant's text: bounded in length and nesting like every
    // other JSON from outside.
    const Json json = metadata.size() > kMaxParticipantMetadataChars
                          ? Json(Json::value_t::discarded)
                          : parseJsonBounded(metadata.toStdString());
    if (json.is_object())
        return ParticipantMetadata::fromJson(json);
    slog().info(QStringLiteral("json.decode error: ") +
                (json.is_discarded() ? QStringLiteral("metadata is not readable JSON")
                                     : QStringLiteral("metadata is not a JSON object")));
    return ParticipantMetadata::fromJson(Json::object());
}

ParticipantMetadata CallKit::localParticipantMetadataGet() const
{
    const LocalParticipant *local = m_room ? m_room->localParticipant() : nullptr;
    return participantMetadataParse(local ? local->metadata() : QString());
}

QCoro::Task<> CallKit::publishMetadata(ParticipantMetadata metadata)
{
    LocalParticipant *local = m_room ? m_room->localParticipant() : nullptr;
    if (!local)
        co_return;
    auto writing = local->setMetadata(QString::fromStdString(metadata.toJson().dump()));
    co_await std::move(writing);
}

QCoro::Task<> CallKit::localParticipantAddGlobalReaction(QString reaction)
{
    ParticipantMetadata metadata = localParticipantMetadataGet();
    const ParticipantMetadataReactionItem item =
        metadata.reactions.addGlobalReaction(reaction, m_clock.now().toMSecsSinceEpoch());
    // A newer reaction replaces the stored timer without cancelling the
    // earlier one: each reaction goes 10 s after it came.
    const QString itemId = item.id;
    m_reactionTimer = m_clock.startTimer(kReactionLifetimeMs, [this, itemId] {
        detached(removeGlobalReaction(itemId), QStringLiteral("reaction_removal"));
    });
    auto publishing = publishMetadata(metadata);
    co_await std::move(publishing);
}

QCoro::Task<> CallKit::removeGlobalReaction(QString itemId)
{
    ParticipantMetadata metadata = localParticipantMetadataGet();
    metadata.reactions.delGlobalReaction(itemId);
    auto publishing = publishMetadata(metadata);
    co_await std::move(publishing);
}

QCoro::Task<> CallKit::localParticipantRaisedHand(bool raised)
{
    ParticipantMetadata metadata = localParticipantMetadataGet();
    metadata.reactions.raisedHand = raised;
    auto publishing = publishMetadata(metadata);
    co_await std::move(publishing);
}

QCoro::Task<> CallKit::setCameraEnabled(bool enabled)
{
    std::exception_ptr failure;
    if (LocalParticipant *local = m_room ? m_room->localParticipant() : nullptr) {
        try {
            auto applying = local->setCameraEnabled(enabled);
            co_await std::move(applying);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    Q_EMIT changed();
    if (failure) {
        slog().warning(QStringLiteral("Failed to set camera enabled=") +
                           (enabled ? QStringLiteral("true") : QStringLiteral("false")),
                       errorText(failure));
        if (enabled)
            Q_EMIT publicationFailed(TrackSource::Camera);
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> CallKit::setScreenShareEnabled()
{
    if (LocalParticipant *local = m_room ? m_room->localParticipant() : nullptr) {
        auto stopping = local->setScreenShareEnabled(false);
        co_await std::move(stopping);
    }
    Q_EMIT changed();
}

QCoro::Task<> CallKit::setScreenShareSource(QString sourceId)
{
    // The room opens the capture of the source as it publishes it, with its
    // screen-share settings (1920 x 1080, 15 fps, 2.5 Mbit/s). Without a
    // local participant there is nowhere to publish, so no capture is opened:
    // nothing is left running.
    std::exception_ptr failure;
    if (LocalParticipant *local = m_room ? m_room->localParticipant() : nullptr) {
        try {
            auto publishing = local->publishScreenShare(sourceId);
            co_await std::move(publishing);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // A share that could not start leaves the control off.
    Q_EMIT changed();
    if (failure) {
        Q_EMIT publicationFailed(TrackSource::ScreenShare);
        std::rethrow_exception(failure);
    }
}

void CallKit::selectParticipant(Participant *participant, bool screenShare)
{
    m_selected =
        participant ? SelectedParticipant{participant, screenShare} : SelectedParticipant{};
    Q_EMIT changed();
}

} // namespace zel
