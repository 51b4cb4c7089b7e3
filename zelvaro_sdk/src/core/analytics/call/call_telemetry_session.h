#pragma once

#include "core/analytics/call/call_diagnostics.h"
#include "core/analytics/zel_event.h"
#include "core/callkit/support/microphone_request_origin.h"
#include "utils/clock.h"
#include "utils/shared_result.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zel {

// One microphone on/off request of a call, from request to its first outcome.
class MicrophoneTelemetryOperation
{
public:
    // The call session identifier, "-mic-", and the session's count of operations.
    const QString &id() const { return m_id; }
    bool target() const { return m_target; }
    MicrophoneRequestOrigin origin() const { return m_origin; }
    int attempts() const { return m_attempts; }
    const QString &stage() const { return m_stage; }
    bool finished() const { return m_finished; }

private:
    friend class CallTelemetrySession;
    MicrophoneTelemetryOperation(QString id, bool target, MicrophoneRequestOrigin origin,
                                 qint64 startedMs)
        : m_id(std::move(id))
        , m_target(target)
        , m_origin(origin)
        , m_startedMs(startedMs)
    {}

    QString m_id;
    bool m_target;
    MicrophoneRequestOrigin m_origin;
    qint64 m_startedMs;
    std::optional<qint64> m_durationMs;
    int m_attempts = 0;
    QString m_stage = QStringLiteral("prerequisites");
    bool m_finished = false;
};
using MicrophoneTelemetryOperationPtr = std::shared_ptr<MicrophoneTelemetryOperation>;

// The telemetry of one call: each report becomes an entry of the diagnostics
// ring and, for most reports, an analytics event; both carry the correlation
// keys ("call_session_id", and "call_id" once known). None of the operations
// throws; the returned tasks need not be awaited.
class CallTelemetrySession
{
public:
    // The engine's current call state map ("mic_permission", "audio_route", ...),
    // appended to the entries that carry the state.
    using SnapshotProvider = std::function<nlohmann::ordered_json()>;

    // kind: "incoming", "meeting" or "outgoing". The stopwatch starts here.
    CallTelemetrySession(QString callId, QString kind, SnapshotProvider snapshot,
                         CallDiagnostics &diagnostics = CallDiagnostics::instance(),
                         Clock &clock = Clock::system());

    const QString &callSessionId() const { return m_sessionId; }
    const QString &callId() const { return m_callId; }
    const QString &kind() const { return m_kind; }
    const QString &roomSid() const { return m_roomSid; }
    bool joined() const { return m_joined; }
    bool ended() const { return m_ended; }
    bool micEverEnabled() const { return m_micEverEnabled; }
    int reconnectCount() const { return m_reconnectCount; }
    int publishFailures() const { return m_publishFailures; }

    // Call life.
    void start();
    void updateAppCallId(const QString &callId);
    void connected(const QString &roomSid);
    void disconnected(const QString &reason);
    void reconnecting();
    void reconnected();
    void reconnectTailLate(qint64 lateMs, qint64 totalMs);
    void platformEvent(const QString &event);
    void microphonePermissionBlocked(const QString &permission);
    QCoro::Task<> silentMicDetected(QString reason, int stagnantSamples,
                                    std::optional<qint64> bytesSent = std::nullopt,
                                    std::optional<qint64> packetsSent = std::nullopt);
    // Adds "call_ending" (even after the end) and writes the ring.
    QCoro::Task<> markEnding(QString reason);
    // The first call reports the end; every caller awaits that same report.
    QCoro::Task<> end(QString reason);

    // Microphone operations; each does nothing once its operation is finished.
    MicrophoneTelemetryOperationPtr microphoneRequested(MicrophoneRequestOrigin origin,
                                                        bool target);
    void microphoneDeferred(const MicrophoneTelemetryOperationPtr &operation,
                            const QString &reason);
    void microphoneAttempt(const MicrophoneTelemetryOperationPtr &operation, int attempt,
                           const QString &stage);
    void microphoneAttemptFailed(const MicrophoneTelemetryOperationPtr &operation,
                                 const std::exception_ptr &error, const QString &stage);
    QCoro::Task<> microphoneSucceeded(MicrophoneTelemetryOperationPtr operation);
    QCoro::Task<> microphoneFailed(MicrophoneTelemetryOperationPtr operation,
                                   std::exception_ptr error, bool countAsPublishFailure = true);
    QCoro::Task<> microphoneCancelled(MicrophoneTelemetryOperationPtr operation,
                                      QString reason = QStringLiteral("cancelled"));

    // A short code of an error: a known phrase of its text, else its type's class name.
    static QString errorCode(const std::exception_ptr &error);

private:
    nlohmann::ordered_json correlation() const;
    ZelEventParameters correlationParameters() const;
    void report(const QString &entry, nlohmann::ordered_json fields, bool withState);
    ZelEvent correlated(const ZelEvent &event, const QString &operationId) const;
    QCoro::Task<> send(ZelEvent event, QString operationId = {});
    void sendDetached(ZelEvent event, QString operationId = {});
    QCoro::Task<> runEnd(QString reason);
    qint64 elapsedMs() const;
    qint64 operationMs(const MicrophoneTelemetryOperation &operation) const;
    void finish(MicrophoneTelemetryOperation &operation);

    CallDiagnostics &m_diagnostics;
    Clock &m_clock;
    SnapshotProvider m_snapshot;
    QString m_sessionId;
    QString m_callId;
    QString m_kind;
    qint64 m_startedMs;
    std::optional<qint64> m_durationMs;
    QString m_roomSid;
    bool m_joined = false;
    bool m_micEverEnabled = false;
    int m_reconnectCount = 0;
    int m_publishFailures = 0;
    int m_micOperations = 0;
    bool m_silentMicReported = false;
    bool m_ended = false;
    std::optional<SharedResult<bool>> m_endResult;
};

} // namespace zel
