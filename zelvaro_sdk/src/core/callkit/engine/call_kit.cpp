/*
 * Runs one call at a time on a room that is replaced at each call start. startCall first lets
 * newCall end what is left of the previous call and build a fresh room with its listener,
 * transcript and chat feed; connectCall then signs in, fetches the room token, settles the
 * microphone and joins. The helpers made in the constructor ask for the room at each use, so they
 * follow the replacement. A join spends most of its time waiting, so it compares m_ended,
 * m_callGeneration and its room after its waits and stops once another call has taken over.
 */
#include "core/callkit/engine/call_kit.h"

#include "api/api_failure.h"
#include "api/config.h"
#include "api/http/request_factory.h"
#include "api/rpc/api_config.h"
#include "api/rpc/rpc_meet.h"
#include "core/analytics/call/call_telemetry_session.h"
#include "core/analytics/call/thermal_video_governor.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/callkit/chat/call_chat_feed.h"
#include "core/callkit/engine/call_workspace_unavailable.h"
#include "core/callkit/engine/client_attributes.h"
#include "core/callkit/room/dev_room.h"
#include "core/callkit/room/timed_await.h"
#include "core/callkit/support/agenda_tracker.h"
#include "core/callkit/support/livekit_signal_decode_guard.h"
#include "core/callkit/transcript/call_transcript_session.h"
#include "core/callkit/transcript/caption_settings.h"
#include "core/push/push.h"
#include "core/routing/zel_router.h"
#include "models/session_user.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "utils/redact.h"
#include "utils/uuid_v1.h"
#include "zel_localization_scope.h"

#include "app_localizations.h"
#include "core/callkit/media/call_media_session.h"

#include <stdexcept>

namespace zel {

namespace {

std::unique_ptr<Room> defaultRoom(const RoomOptions &options)
{
    // TLS settings are made at the first connection, not when the engine is.
    auto room = std::make_unique<DevRoom>(options, [] { return RequestFactory::instance().tls(); });
    // The call's audio and video go through the media stack plug-in.
    room->setMediaFactory(&CallMediaSession::open);
    return room;
}

QCoro::Task<QString> defaultRoomToken(QString workspaceId, QString actorId)
{
    // Lives in the coroutine's frame, so it outlasts the request awaited below.
    RpcMeet meet;
    auto request = meet.tokenCreate(workspaceId, actorId);
    const RpcMeetTokenCreate reply = co_await std::move(request);
    co_return reply.token;
}

QString callKindOf(const CallOptions &options)
{
    // Must be judged on the caller's options: startCall later generates an id for a call without
    // one, and with that id an outgoing call would read as incoming.
    if (!options.callId.isEmpty())
        return QStringLiteral("incoming");
    return options.peerUserId ? QStringLiteral("outgoing") : QStringLiteral("meeting");
}

// The permission is stored by the refresh itself; its answer is not needed.
QCoro::Task<> refreshPermissionOnly(QCoro::Task<QString> refreshing)
{
    co_await std::move(refreshing);
}

} // namespace

CallKit &CallKit::instance()
{
    static auto *kit = new CallKit;
    return *kit;
}

// The helpers get lambdas, not the room itself, because no room exists yet while the members are
// being initialised. The clock is taken from m_deps, so m_deps has to be initialised before it.
CallKit::CallKit(CallKitDeps deps, QObject *parent)
    : m_deps(std::move(deps))
    , m_clock(m_deps.clock ? *m_deps.clock : Clock::system())
    , m_translate([this] { return room(); })
    , m_voiceAi([this] { return room(); })
    , m_speaking([this] { return room(); }, m_clock)
    , m_reconnectTail(
          m_clock,
          {[this] { return m_room && m_room->connectionState() == RoomConnectionState::Connected; },
           [this] { onReconnectTailSkipped(); },
           [this](qint64 skippedAt, qint64 sinceSkip, const QString &reason) {
               onReconnectTailLost(skippedAt, sinceSkip, reason);
           },
           [this](qint64 total, qint64 late) { onReconnectTailLate(total, late); }})
{
    setParent(parent);
    // Each dependency left empty gets its process-wide default. This has to happen before
    // createNewRoom below, which already calls the room factory and the decode guard.
    if (!m_deps.roomFactory)
        m_deps.roomFactory = defaultRoom;
    if (!m_deps.roomToken)
        m_deps.roomToken = defaultRoomToken;
    if (!m_deps.territory)
        m_deps.territory = &ClientAttributes::systemTerritory;
    if (!m_deps.appVersion)
        m_deps.appVersion = &Config::getAppVersion;
    if (!m_deps.diagnostics)
        m_deps.diagnostics = &CallDiagnostics::instance();
    if (!m_deps.recordError)
        m_deps.recordError = [](const std::exception_ptr &error, const ZelEventParameters &keys) {
            ZelAnalytics::instance().recordError(error, keys);
        };
    if (!m_deps.decodeGuard)
        m_deps.decodeGuard = &LiveKitSignalDecodeGuard::instance();
    if (m_deps.agenda) {
        // An agenda handed in stays the caller's and must outlive the engine; only the one made in
        // the other branch is owned, through m_ownAgenda.
        m_agenda = m_deps.agenda;
    } else {
        m_ownAgenda = std::make_unique<AgendaTracker>();
        m_agenda = m_ownAgenda.get();
    }
    connect(m_agenda, &AgendaTracker::changed, this, &CallKitSeam::changed);
    initMicrophone();
    // A room that is never connected, so every field has a value from the start.
    m_room = createNewRoom();
    m_thermalVideo = ThermalVideoGovernor::forRoom([this] { return room(); },
                                                   [this](ThermalCallLevel, int) {
                                                       // Outside a connected call a change of the thermal
                                                       // level alters nothing on screen, so views are not
                                                       // made to rebuild.
                                                       if (IsActiveCall())
                                                           Q_EMIT changed();
                                                   });
    m_thermalVideo->start();
}

CallKit::~CallKit()
{
    if (m_reactionTimer)
        m_clock.cancelTimer(m_reactionTimer);
    // A screen may still hold the feed: it stops with the engine.
    if (m_chatFeed)
        m_chatFeed->dispose();
}

std::unique_ptr<Room> CallKit::createNewRoom()
{
    std::unique_ptr<Room> room = m_deps.roomFactory(RoomOptions{});
    // The room's asynchronous failures go through the signal-decode guard.
    m_deps.decodeGuard->install(*room);
    // A capture the room started on its own (the join's) that could not
    // start: its control is off again, and the user is told.
    Room *made = room.get();
    connect(made, &Room::captureFailed, this, [this, made](TrackSource source, const QString &why) {
        // A late failure from a room that has been replaced must not be reported against the
        // current call.
        if (made != m_room.get())
            return;
        slog().warning(QStringLiteral("[CallKit] capture failed: ") + trackSourceName(source) +
                       QStringLiteral(": ") + why);
        Q_EMIT changed();
        Q_EMIT publicationFailed(source);
    });
    return room;
}

bool CallKit::IsActiveCall() const
{
    if (m_activeProbe)
        return m_activeProbe();
    // m_ended is checked as well as the connection, because the room can still be connected while
    // the call is being ended.
    return !m_ended && m_room && m_room->connectionState() == RoomConnectionState::Connected;
}

void CallKit::setActiveCallForTest(std::function<bool()> probe)
{
    m_activeProbe = std::move(probe);
    Q_EMIT changed();
}

void CallKit::setIsFullScreen(bool fullScreen)
{
    m_fullScreen = fullScreen;
    Q_EMIT changed();
}

const AgendaOrder &CallKit::agendaOrder() const
{
    return m_agenda->order();
}

std::optional<int> CallKit::agendaNumber(const Participant *participant) const
{
    if (!participant)
        return std::nullopt;
    const RoomAttributes attributes = participant->attributes();
    // A missing attribute is passed on as no user id at all, which keeps it apart from an id that
    // is present but empty.
    const auto userId = attributes.contains(QStringLiteral("userId"))
                            ? std::optional<QString>(attributes.value(QStringLiteral("userId")))
                            : std::nullopt;
    return m_agenda->numberFor(participant->identity(), userId);
}

nlohmann::ordered_json CallKit::callTelemetrySnapshot() const
{
    const LocalParticipant *local = m_room ? m_room->localParticipant() : nullptr;
    TrackPublicationPtr mic =
        local ? local->publicationBySource(TrackSource::Microphone) : TrackPublicationPtr{};
    // A publication that is not audio is treated as no microphone, so the fields below report it
    // as absent.
    if (mic && mic->kind() != TrackKind::Audio)
        mic.reset();
    const auto track = mic ? mic->track() : nullptr;
    nlohmann::ordered_json snapshot;
    snapshot["mic_permission"] = m_micPermission.toStdString();
    snapshot["audio_route"] = m_audioRoute.toStdString();
    snapshot["audio_session_active"] = m_audioSessionActive;
    snapshot["lk_connection_state"] =
        (m_room ? m_room->connectionStateName() : QStringLiteral("disconnected")).toStdString();
    snapshot["lk_local_participant"] = local != nullptr;
    snapshot["lk_mic_publication"] = mic != nullptr;
    // Without a publication the microphone counts as muted: lk_mic_publication is false,
    // lk_mic_muted true and lk_mic_track_active false.
    snapshot["lk_mic_muted"] = mic ? mic->isMuted() : true;
    snapshot["lk_mic_track_active"] = track ? track->isActive() : false;
    snapshot["mic_enabled"] = local ? local->isMicrophoneEnabled() : false;
    return snapshot;
}

QVariantMap CallKit::diagnosticSnapshot() const
{
    QVariantMap copy;
    // Kept in a named variable because items() only refers to the object it walks.
    const nlohmann::ordered_json snapshot = callTelemetrySnapshot();
    for (const auto &[key, value] : snapshot.items()) {
        const QString name = QString::fromStdString(key);
        if (value.is_boolean())
            copy.insert(name, value.get<bool>());
        else
            copy.insert(name, QString::fromStdString(value.get<std::string>()));
    }
    return copy;
}

QCoro::Task<> CallKit::startCall(CallOptions options)
{
    slog().info(QStringLiteral("[CallKit] startCall"));
    {
        // The reset comes before the workspace check, so a call without a workspace still ends the
        // previous one before it fails.
        auto reset = newCall(options);
        co_await std::move(reset);
    }
    if (options.workspaceId.isEmpty())
        throw std::runtime_error("empty_workspaceId_in_call");
    // The room layer configures no audio session of its own: nothing to switch off.
    if (!options.callId.isEmpty()) {
        auto joining = connectCall(options);
        co_await std::move(joining);
    } else {
        // newCall has stored the options with an empty id; the generated one is written both here
        // and to the telemetry, so the two name the call alike.
        m_options = m_options.copyWith(UuidV1::generate());
        if (m_telemetry)
            m_telemetry->updateAppCallId(m_options.callId);
        // The join gets its own copy, since a later call may overwrite m_options before the
        // provider's callback has finished.
        const CallOptions current = m_options;
        auto joining =
            m_provider.startOutgoingCall([this, current] { return connectCall(current); });
        co_await std::move(joining);
    }
    if (!m_options.microphoneOn) {
        auto off = setMicrophoneEnabledFixIOS(false, MicrophoneRequestOrigin::initial);
        co_await std::move(off);
    }
}

CallTranscriptSession::PageLoader CallKit::transcriptPages(const CallOptions &options) const
{
    if (!m_deps.transcriptPages)
        return {};
    auto pages = m_deps.transcriptPages;
    // The ids are copied into the loader, which the transcript may call long after these options
    // are gone.
    return [pages, workspaceId = options.workspaceId, actorId = options.actorId](qint64 offset) {
        return pages(workspaceId, actorId, offset);
    };
}

CaptionSettings &CallKit::captionSettings() const
{
    return m_deps.captionSettings ? *m_deps.captionSettings : CaptionSettings::instance();
}

QCoro::Task<> CallKit::startCaptions()
{
    CaptionSettings &settings = captionSettings();
    auto loading = settings.load();
    // The stored choices must be loaded before startCall applies them to this call.
    co_await std::move(loading);
    settings.startCall();
}

// Takes the engine from whatever state it is in to a fresh, unconnected room. The order matters:
// the old call's microphone requests, native call and telemetry are finished first, then its
// listener, then its room, and only then is the new room made and the call marked as running.
QCoro::Task<> CallKit::newCall(CallOptions options)
{
    m_microphoneBlocked = false;
    slog().info(QStringLiteral("[CallKit] _newCall"));
    {
        auto cancelling = m_micIntents->cancelPending();
        co_await std::move(cancelling);
    }
    // Has to be worked out before m_options is overwritten below. Starting id "a" again while "a"
    // is current keeps the telemetry session; an empty id never matches, so a call without an id
    // gets a new session.
    const bool sameCall =
        m_telemetry && !options.callId.isEmpty() && options.callId == m_options.callId;

    {
        auto superseding = endSupersededNativeCall(options);
        co_await std::move(superseding);
    }
    m_reconnectTail.stop();

    if (!sameCall) {
        if (auto previous = m_telemetry) {
            auto ending = previous->end(QStringLiteral("superseded"));
            co_await std::move(ending);
        }
        m_telemetry = std::make_shared<CallTelemetrySession>(
            options.callId, callKindOf(options), [this] { return callTelemetrySnapshot(); },
            *m_deps.diagnostics, m_clock);
        m_telemetry->start();
        m_deps.decodeGuard->startCall();
    }

    m_options = options;
    // A new call gets its own transcript; the previous one was readable until now.
    if (m_transcript)
        m_transcript->dispose();
    // The transcript is shared, so dropping this reference alone might leave it running; the
    // dispose above ends it whoever still holds it.
    m_transcript.reset();
    if (!options.actorId.isEmpty())
        m_transcript = std::make_shared<CallTranscriptSession>(options.workspaceId, options.actorId,
                                                               transcriptPages(options), m_clock);
    // The call's chat: its comments reach the new transcript, and the actor's
    // local notifications stay quiet while the call runs.
    if (m_chatFeed)
        m_chatFeed->dispose();
    // The old feed has lifted its actor's quiet by now. Were the new feed made first, a second
    // call to the same actor would have its quiet lifted again by the old one.
    m_chatFeed.reset();
    if (!options.actorId.isEmpty()) {
        // Held weakly so that the feed does not keep a replaced transcript alive; a comment that
        // arrives after that is dropped.
        std::weak_ptr<CallTranscriptSession> transcript = m_transcript;
        m_chatFeed = std::make_shared<CallChatFeed>(
            options.actorId, [](const QString &id) { Push::instance().addActorToIgnore(id); },
            [] { return SessionUser::currentId().value_or(-1); },
            [transcript](const CallComment &comment, const ZelReaction &) {
                if (const auto session = transcript.lock())
                    session->store().addComment(comment.createdAt, comment.id, comment.saId,
                                                comment.nick, comment.preview, comment.userId);
            },
            [](const QString &id) { Push::instance().removeActorFromIgnore(id); }, m_clock);
    }
    // Captions come back on (or stay off) at every call start, as the user
    // chose; the stored choices are read once per process.
    detached(startCaptions(), QStringLiteral("caption_settings"));

    {
        // The slot refuses a second listener, so the old one must be cleared before attach below.
        // It also goes before its room does.
        auto clearing = m_roomEvents.clear();
        co_await std::move(clearing);
    }
    {
        // From here until the new room is assigned m_room can be null, and other code may run
        // during the wait; this is why readers such as IsActiveCall test the pointer.
        auto retiring = retireRoom(std::move(m_room));
        co_await std::move(retiring);
    }
    m_room = createNewRoom();
    m_roomEvents.attach(m_room->createListener(), [](std::shared_ptr<RoomEventsListener> listener) {
        return listener->dispose();
    });

    if (m_reactionTimer) {
        m_clock.cancelTimer(m_reactionTimer);
        m_reactionTimer = 0;
    }
    m_selected = {};
    m_micHealth->stop();
    m_ended = false;
    // Makes joins that are still waiting out of date: one that started under generation 3 finds 4
    // at its next check and stops.
    ++m_callGeneration;

    // What was gathered about the previous room, its audio route, raised hands and screen sharers,
    // must not show up in the new call.
    m_audioRoute = QStringLiteral("unknown");
    m_speakerphone.reset();
    m_raisedHands.clear();
    m_screenSharers.clear();
    m_translate.reset();
    m_voiceAi.reset();
    m_speaking.reset();

    m_agenda->start(options.workspaceId, options.actorId);
    // Runs on its own, so the start of the call does not wait for the permission answer.
    detached(refreshPermissionOnly(refreshMicrophonePermission()),
             QStringLiteral("microphone_permission"));
}

bool CallKit::joinSuperseded(int generation, const Room *room) const
{
    // The caller's room pointer turns null once that room is destroyed, which counts as replaced,
    // as does a different current room or a call that has ended.
    return m_ended || generation != m_callGeneration || !room || room != m_room.get();
}

QCoro::Task<> CallKit::connectCall(CallOptions options)
{
    // Read before the first wait; taken any later it could already be the number of the call that
    // replaced this one.
    const int generation = m_callGeneration;
    // The room of this call. A call that replaces it while the join waits
    // (for the sign-in, the token, the microphone) brings a room of its own,
    // which this join must leave alone: the join stops at its next step.
    QPointer<Room> room = m_room.get();
    // The room is captured by reference so that the check sees the QPointer become null during a
    // wait.
    const auto superseded = [this, generation, &room] {
        if (!joinSuperseded(generation, room))
            return false;
        slog().info(QStringLiteral("[CallKit] join of a replaced call stopped"));
        return true;
    };
    std::exception_ptr failure;
    try {
        if (m_session.auth) {
            auto signingIn = m_session.auth(options.workspaceId);
            co_await std::move(signingIn);
        }
        if (superseded())
            co_return;
        const auto workspace =
            m_session.selectedWorkspace ? m_session.selectedWorkspace() : std::nullopt;
        // Thrown inside the try block, so a missing workspace takes the same path as a failed
        // join.
        if (!workspace)
            throw CallWorkspaceUnavailable(options.workspaceId);
        // A workspace without a configuration gives an empty address, which is passed on to the
        // join as it is.
        const QString url = workspace->config ? workspace->config->livekitUrl : QString();
        auto asking = m_deps.roomToken(options.workspaceId, options.actorId);
        const QString token = co_await std::move(asking);
        // The token is a credential: should it ever reach a text, the logger
        // reduces it.
        rememberSecret(token);
        if (superseded())
            co_return;
        auto choosing = chooseInitialMicrophone(options);
        const InitialMicrophonePath microphonePath = co_await std::move(choosing);
        if (superseded())
            co_return;

        // The check just above makes sure that the slot holds the listener of this join's room and
        // not that of a later call.
        auto listener = m_roomEvents.value();
        if (listener)
            connect(listener.get(), &RoomEventsListener::event, this, &CallKit::onRoomEvent,
                    Qt::UniqueConnection);
        // The room can be dereferenced because superseded() has just ruled out null and nothing
        // has been awaited since.
        auto joining = joinWithMicrophone(*room, url, token, options.cameraOn, microphonePath);
        co_await std::move(joining);
        if (superseded())
            co_return;
        auto settling = settleMicrophoneAfterJoin();
        co_await std::move(settling);
    } catch (...) {
        // C++ does not allow co_await inside a catch block, so the error is stored here and
        // handled after it.
        failure = std::current_exception();
    }
    if (failure) {
        // Gets the generation and room this join started with, not the current ones, so a late
        // failure can be told apart from one of the running call.
        auto handling = handleJoinFailure(failure, generation, room);
        co_await std::move(handling);
    }
}

void CallKit::showJoinFailed()
{
    // The toast is a courtesy on top of a failure that has already happened, so an error while
    // showing it is logged and goes no further.
    try {
        QStackedWidget *host = ZelRouter::instance().host();
        QWidget *root = host ? host->window() : nullptr;
        // With no visible window there is nowhere to put the toast, and the method ends quietly.
        if (!root || !root->isVisible())
            return;
        const QString message = ZelL10nContext::l10n(root).callJoinFailed();
        // The presenter is optional; without one the message goes to the log only.
        if (!m_toastPresenter) {
            slog().warning(QStringLiteral("[CallKit] no toast for the window: ") + message);
            return;
        }
        m_toastPresenter(root, message, m_clock);
    } catch (const std::exception &e) {
        slog().warning(QStringLiteral("Failed to show the join failure toast"),
                       QString::fromUtf8(e.what()));
    }
}

} // namespace zel
