#pragma once

#include "core/analytics/zel_event.h"
#include "core/callkit/call_kit_seam.h"
#include "core/callkit/call_options.h"
#include "core/callkit/engine/async_disposable_slot.h"
#include "core/callkit/engine/call_provider.h"
#include "core/callkit/engine/microphone/microphone_pipeline.h"
#include "core/callkit/engine/speaking_tracker.h"
#include "core/callkit/engine/teardown/reconnect_tail_watchdog.h"
#include "core/callkit/engine/translate_controller.h"
#include "core/callkit/engine/voice_ai_controller.h"
#include "core/callkit/room/room.h"
#include "core/callkit/support/agenda_order.h"
#include "core/callkit/support/microphone_request_origin.h"
#include "core/callkit/transcript/call_transcript_session.h"
#include "models/participant_metadata.h"
#include "models/zel_selected_workspace.h"
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zel {

class AgendaTracker;
class CallChatFeed;
class CallDiagnostics;
class CallTelemetrySession;
class CaptionSettings;
class LiveKitSignalDecodeGuard;
class ThermalVideoGovernor;

// The participant shown large on the stage, and whether its screen share
// rather than its camera is chosen.
struct SelectedParticipant
{
    SelectedParticipant() = default;
    SelectedParticipant(Participant *who, bool share)
        : participant(who)
        , identity(who ? who->identity() : QString())
        , screenShare(share)
    {}

    // None once the participant has left the room.
    QPointer<Participant> participant;
    QString identity;
    bool screenShare = false;

    bool isNone() const { return identity.isEmpty(); }
};

// Two speakerphone flags; nothing turns them on on the desktop.
struct SpeakerphoneState
{
    bool on = false;
    bool forced = false;
    void reset() { on = forced = false; }
};

// The signed-in session as a call joins with it; the program binds it to the
// session notifier.
struct CallSession
{
    // Signs in to the call's workspace; its answer is not used.
    std::function<QCoro::Task<>(QString workspaceId)> auth;
    // The workspace in use after that sign-in, if any.
    std::function<std::optional<ZelSelectedWorkspace>()> selectedWorkspace;
    // The signed-in user's id, -1 when nobody is signed in.
    std::function<qint64()> userId;
};

// What the engine is built with. Every empty member falls back to the real
// collaborator: the service's room over the client's TLS settings, the
// server's room token, the system clock and locale, the configured version.
struct CallKitDeps
{
    std::function<std::unique_ptr<Room>(const RoomOptions &options)> roomFactory;
    std::function<QCoro::Task<QString>(QString workspaceId, QString actorId)> roomToken;
    std::function<QString()> territory;
    std::function<QCoro::Task<QString>()> appVersion;
    Clock *clock = nullptr;
    CallDiagnostics *diagnostics = nullptr;
    LiveKitSignalDecodeGuard *decodeGuard = nullptr;
    AgendaTracker *agenda = nullptr;
    // Where the engine records a failure with its keys (the analytics
    // service's error recorder by default).
    std::function<void(const std::exception_ptr &error, const ZelEventParameters &keys)>
        recordError;
    // One page of a call's stored transcript lines ("meet/transcription/list").
    std::function<QCoro::Task<QList<ZelTranscription>>(QString workspaceId, QString actorId,
                                                       qint64 offset)>
        transcriptPages;
    // The caption settings a call starts with (the process-wide ones).
    CaptionSettings *captionSettings = nullptr;
};

// The one call engine of the client: runs every call over a room, resets
// itself for each new call, follows the room's events, publishes the local
// participant's client attributes and metadata reactions, and tracks screen
// shares and raised hands. An observable state holder: the meeting screens
// read its fields and rebuild on changed().
class CallKit : public CallKitSeam
{
    Q_OBJECT
public:
    // The process-wide engine, made with the real collaborators on first use.
    static CallKit &instance();
    explicit CallKit(CallKitDeps deps = {}, QObject *parent = nullptr);
    ~CallKit() override;

    // The signed-in session calls join with (the program binds it).
    void setSession(CallSession session) { m_session = std::move(session); }
    // Shows a short message over the window for a while on the engine's
    // clock (the program binds the design kit's toast); unbound, the message
    // only goes to the log.
    using ToastPresenter =
        std::function<void(QWidget *window, const QString &message, Clock &clock)>;
    void setToastPresenter(ToastPresenter presenter) { m_toastPresenter = std::move(presenter); }
    // The workspace in use as the session tells it, if any.
    std::optional<ZelSelectedWorkspace> selectedWorkspace() const
    {
        return m_session.selectedWorkspace ? m_session.selectedWorkspace() : std::nullopt;
    }

    // Starts a call; fails only with "empty_workspaceId_in_call". A failed
    // join ends the call inside the engine and completes normally.
    QCoro::Task<> startCall(CallOptions options);
    // Ends the current call once; completes after the teardown.
    QCoro::Task<> endCall(QString reason = QStringLiteral("local_end"));

    QCoro::Task<>
    setMicrophoneEnabledFixIOS(bool enabled,
                               MicrophoneRequestOrigin origin = MicrophoneRequestOrigin::ui);
    QCoro::Task<> setCameraEnabled(bool enabled);
    // Only ever turns sharing off.
    QCoro::Task<> setScreenShareEnabled();
    // Shares a desktop capture source ("screen:<n>", "window:<id>"): a
    // 1920 x 1080, 15 fps track published by the local participant. Without a
    // local participant nothing is captured or published; listeners are told
    // either way. A failure to capture or publish reaches the caller.
    QCoro::Task<> setScreenShareSource(QString sourceId);
    void selectParticipant(Participant *participant, bool screenShare);

    bool IsFullScreen() const override { return m_fullScreen; }
    void setIsFullScreen(bool fullScreen);
    bool IsActiveCall() const override;
    bool isSpeakerphoneOn() const { return m_speakerphone.on; }

    // The telemetry snapshot in its key order, and a copy of it for the
    // settings screen's diagnostics.
    nlohmann::ordered_json callTelemetrySnapshot() const;
    QVariantMap diagnosticSnapshot() const;

    static ParticipantMetadata participantMetadataParse(const QString &metadata);
    ParticipantMetadata localParticipantMetadataGet() const;
    QCoro::Task<> localParticipantAddGlobalReaction(QString reaction);
    QCoro::Task<> localParticipantRaisedHand(bool raised);
    std::optional<int> agendaNumber(const Participant *participant) const;

    // Fields the screens read.
    Room *room() const { return m_room.get(); }
    const CallOptions &options() const { return m_options; }
    CallOptions &options() { return m_options; }
    const SelectedParticipant &selectedParticipant() const { return m_selected; }
    const QSet<QString> &raisedHands() const { return m_raisedHands; }
    // In the order each first published a screen share.
    const QStringList &screenSharers() const { return m_screenSharers; }
    const AgendaOrder &agendaOrder() const;
    bool ended() const { return m_ended; }
    int callGeneration() const { return m_callGeneration; }
    std::shared_ptr<CallTelemetrySession> telemetry() const { return m_telemetry; }
    std::shared_ptr<CallTranscriptSession> transcriptSession() const { return m_transcript; }
    std::shared_ptr<CallChatFeed> chatFeed() const { return m_chatFeed; }
    CaptionSettings &captionSettings() const;
    CallProvider &provider() { return m_provider; }
    TranslateController &translate() { return m_translate; }
    VoiceAiController &voiceAi() { return m_voiceAi; }
    SpeakingTracker &speaking() { return m_speaking; }
    QString micPermission() const { return m_micPermission; }
    QString audioRoute() const { return m_audioRoute; }
    bool microphoneBlocked() const { return m_microphoneBlocked; }
    // The microphone pipeline: latest-wins requests and the silent-microphone
    // monitor.
    MicrophoneIntentCoordinator &microphoneIntents() { return *m_micIntents; }
    MicrophoneHealthMonitor &microphoneHealth() { return *m_micHealth; }

    // Stands in for the room's connection state (tests of the screens that
    // only read whether a call is active): the probe answers IsActiveCall and
    // may throw; listeners are told at once. Empty restores the engine's own.
    void setActiveCallForTest(std::function<bool()> probe);

Q_SIGNALS:
    // A microphone, camera or screen capture could not start, so its control
    // stayed off (a device missing, busy or refused); the views tell the user.
    void publicationFailed(zel::TrackSource source);

private:
    QCoro::Task<> newCall(CallOptions options);
    CallTranscriptSession::PageLoader transcriptPages(const CallOptions &options) const;
    QCoro::Task<> startCaptions();
    QCoro::Task<> connectCall(CallOptions options);
    // The join of that generation and room no longer belongs to the current
    // call: a newer call replaced it, or the call ended.
    bool joinSuperseded(int generation, const Room *room) const;
    QCoro::Task<> handleJoinFailure(std::exception_ptr error, int generation, QPointer<Room> room);
    std::unique_ptr<Room> createNewRoom();
    QCoro::Task<> retireRoom(std::unique_ptr<Room> room);
    void runOnCallEnded();
    QCoro::Task<> endSupersededNativeCall(const CallOptions &next);
    // Records a failure with its keys: in the call's diagnostics, then with
    // the error recorder.
    void recordFailure(const std::exception_ptr &error, const ZelEventParameters &keys);
    void reportTeardownFailure(const QString &stage, const std::exception_ptr &error,
                               const ZelEventParameters &keys, const QString &endReason);
    ZelEventParameters teardownKeys(const CallTelemetrySession *telemetry,
                                    const QString &stateAtEnd) const;
    void onReconnectTailSkipped();
    void onReconnectTailLate(qint64 totalMs, qint64 lateMs);
    void onReconnectTailLost(qint64 skippedAtMs, qint64 sinceSkipMs, const QString &reason);
    // The microphone pipeline's part in a call's end, a failed join and a
    // reconnect.
    QCoro::Task<> cancelPendingMicrophone();
    void failPendingMicrophone(const std::exception_ptr &error);
    void flushPendingMicrophone();
    void stopMicrophoneHealthMonitor();
    QCoro::Task<> setMicrophoneEnabled(bool enabled, MicrophoneRequestOrigin origin);

    // The microphone pipeline (call_kit_microphone.cpp).
    void initMicrophone();
    void reportMicrophoneRequestAfterEnd(bool enabled, MicrophoneRequestOrigin origin);
    QCoro::Task<QString> refreshMicrophonePermission();
    QCoro::Task<> promptMicrophonePermission();
    // Reads the permission, chooses the initial microphone path and starts
    // the Fast Connect tracker.
    QCoro::Task<InitialMicrophonePath> chooseInitialMicrophone(const CallOptions &options);
    // After the connect: confirms the Fast Connect microphone and applies the
    // intent that waited for the room.
    QCoro::Task<> settleMicrophoneAfterJoin();
    // A join failed: the Fast Connect tracker and the pending intent fail.
    QCoro::Task<> failMicrophoneJoin(std::exception_ptr error);

    // The room's events (one handler per kind).
    void onRoomEvent(const RoomEvent &event);
    QCoro::Task<> onConnected(std::shared_ptr<CallTelemetrySession> telemetry);
    void onDisconnected(const QString &reason);
    // Whether a room that ended by itself with the reason lost its
    // connection (rather than being ended by the server or the user).
    static bool endedByTheConnection(const QString &reason);
    void onMetadataUpdated(const QString &identity, const QString &metadata);
    void stopShareRemoteScreen(const QString &identity);
    QCoro::Task<> publishClientAttributes();
    QCoro::Task<> publishMetadata(ParticipantMetadata metadata);
    QCoro::Task<> removeGlobalReaction(QString itemId);
    void showJoinFailed();

    CallKitDeps m_deps;
    Clock &m_clock;
    CallSession m_session;
    ToastPresenter m_toastPresenter;
    std::unique_ptr<ThermalVideoGovernor> m_thermalVideo;
    CallProviderDesktop m_provider;
    QSet<QString> m_raisedHands;
    QStringList m_screenSharers;
    CallOptions m_options;
    std::unique_ptr<Room> m_room;
    TranslateController m_translate;
    std::shared_ptr<CallTranscriptSession> m_transcript;
    std::shared_ptr<CallChatFeed> m_chatFeed;
    VoiceAiController m_voiceAi;
    SpeakingTracker m_speaking;
    AsyncDisposableSlot<RoomEventsListener> m_roomEvents;
    SelectedParticipant m_selected;
    std::unique_ptr<AgendaTracker> m_ownAgenda;
    AgendaTracker *m_agenda = nullptr;
    Clock::TimerId m_reactionTimer = 0;
    bool m_ended = false;
    int m_callGeneration = 0;
    bool m_audioSessionActive = false;
    std::shared_ptr<CallTelemetrySession> m_telemetry;
    QString m_micPermission = QStringLiteral("unknown");
    QString m_audioRoute = QStringLiteral("unknown");
    SpeakerphoneState m_speakerphone;
    bool m_microphoneBlocked = false;
    std::unique_ptr<CallbackMicrophonePublicationPort> m_micPort;
    std::unique_ptr<MicrophonePublicationOperation> m_micPublication;
    std::unique_ptr<EndedCallMicrophoneGate> m_micGate;
    std::unique_ptr<MicrophoneIntentCoordinator> m_micIntents;
    std::unique_ptr<MicrophoneHealthMonitor> m_micHealth;
    FastConnectMicrophoneTracker m_fastConnect;
    bool m_fullScreen = false;
    std::function<bool()> m_activeProbe;
    ReconnectTailWatchdog m_reconnectTail;
    // The room's teardown passed a limit: its disconnect or disposal may
    // still run, so the room is kept rather than freed when retired.
    bool m_roomBusy = false;
};

} // namespace zel
