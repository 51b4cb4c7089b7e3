// The engine's microphone pipeline: the request entry, the ended-call gate,
// the permission, Fast Connect at join time and the silent-microphone monitor.
#include "api/api_failure.h"
#include "core/analytics/call/call_telemetry_session.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/callkit/engine/call_kit.h"
#include "core/routing/zel_router.h"
#include "core/ui/permission_service.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "zel_localization_scope.h"

#include "app_localizations.h"

#include <QGuiApplication>
#include <QStackedWidget>
#include <QTimer>

namespace zel {

namespace {

QString boolWord(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The device itself would not capture (as opposed to the room not
// confirming the state): the user is told.
bool isCaptureFailure(const std::exception_ptr &error)
{
    // An exception_ptr can only be examined by throwing it again, so the error must not be null. A
    // RoomError with the code "noDevice" gives true; another code or another exception type gives
    // false.
    try {
        std::rethrow_exception(error);
    } catch (const RoomError &e) {
        static const QStringList codes{QStringLiteral("noDevice"), QStringLiteral("captureFailed"),
                                       QStringLiteral("captureTimeout"),
                                       QStringLiteral("noSource")};
        return codes.contains(e.code());
    } catch (...) {
        return false;
    }
}

} // namespace

// Must run before the first request, because the other methods use these objects without a null
// check. The port is made first: the publication and the intent coordinator are both built on a
// reference to it.
void CallKit::initMicrophone()
{
    // A callback rather than a room pointer, because m_room changes owner and value between calls.
    m_micPort = std::make_unique<CallbackMicrophonePublicationPort>([this] { return room(); });
    m_micPublication = std::make_unique<MicrophonePublicationOperation>(
        *m_micPort,
        [](bool target) { ZelAnalytics::instance().track(ZelEvents::micState(target)); },
        [this](bool target, const std::exception_ptr &error) {
            slog().warning(QStringLiteral("Failed to set microphone enabled=") + boolWord(target),
                           errorText(error));
            // Only a failure to switch on is announced to the views; a failure to switch off is
            // just logged.
            if (target && isCaptureFailure(error))
                Q_EMIT publicationFailed(TrackSource::Microphone);
        },
        [this] { Q_EMIT changed(); });
    m_micGate = std::make_unique<EndedCallMicrophoneGate>(
        [this] { return m_microphoneBlocked; },
        [this](bool target, MicrophoneRequestOrigin origin) {
            reportMicrophoneRequestAfterEnd(target, origin);
        });
    m_micIntents = std::make_unique<MicrophoneIntentCoordinator>(
        m_clock, *m_micPort,
        [this](MicrophoneIntent intent) { return m_micPublication->apply(std::move(intent)); },
        [this] { Q_EMIT changed(); });
    m_micHealth =
        std::make_unique<MicrophoneHealthMonitor>(m_clock, MicrophoneHealthMonitor::Sources{
                                                               [this] { return room(); },
                                                               [this] { return m_ended; },
                                                               [this] { return m_telemetry; },
                                                           });
}

QCoro::Task<> CallKit::setMicrophoneEnabledFixIOS(bool enabled, MicrophoneRequestOrigin origin)
{
    slog().fine(QStringLiteral("setMicrophoneEnabledFixIOS: ") + boolWord(enabled));
    // The lambda is no coroutine itself: it hands its values to setMicrophoneEnabled, whose frame
    // keeps its own copies across the awaits.
    auto requesting = PlatformMicrophoneRequestCoordinator::request(
        [this, enabled, origin] { return setMicrophoneEnabled(enabled, origin); });
    co_await std::move(requesting);
}

QCoro::Task<> CallKit::setMicrophoneEnabled(bool enabled, MicrophoneRequestOrigin origin)
{
    // Asked first, so a refused request completes normally without opening a telemetry operation,
    // reading the permission or submitting an intent.
    if (!m_micGate->admit(enabled, origin))
        co_return;
    // Held locally across the awaits: m_telemetry may belong to another call by the time the
    // permission is read, and the intent must carry the session its operation was opened in.
    const std::shared_ptr<CallTelemetrySession> telemetry = m_telemetry;
    MicrophoneTelemetryOperationPtr operation =
        telemetry ? telemetry->microphoneRequested(origin, enabled) : nullptr;
    std::exception_ptr failure;
    try {
        auto reading = refreshMicrophonePermission();
        co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed reading does not stop the request. m_micPermission keeps its earlier word, and the
    // intent is still submitted.
    if (failure) {
        slog().warning(QStringLiteral("Failed to read microphone permission"), errorText(failure));
        recordFailure(failure, {});
    }
    // Outside the try block, so an exception from the submission reaches the caller.
    auto submitting = m_micIntents->submit(MicrophoneIntent{enabled, telemetry, operation});
    co_await std::move(submitting);
}

void CallKit::reportMicrophoneRequestAfterEnd(bool enabled, MicrophoneRequestOrigin origin)
{
    const QString originName = microphoneRequestOriginName(origin);
    slog().warning(QStringLiteral("Microphone request after call end ignored: enabled=") +
                   boolWord(enabled) + QStringLiteral(" origin=") + originName +
                   QStringLiteral(" call_id=") + m_options.callId);
    // Runs inside the gate's callback, so a failed report is logged here instead of being thrown
    // back through the gate.
    try {
        ZelAnalytics::instance().track(
            ZelEvents::micRequestAfterEnd(enabled, originName, m_options.callId));
    } catch (...) {
        slog().warning(QStringLiteral("mic_request_after_end report failed: ") +
                       errorText(std::current_exception()));
    }
}

QCoro::Task<QString> CallKit::refreshMicrophonePermission()
{
    // The desktop grants the microphone without asking.
    auto asking = PermissionService::microphone();
    const PermissionStatus status = co_await std::move(asking);
    const QString word = permissionStatusName(status);
    // Set only after a successful reading, and without emitting changed().
    m_micPermission = word;
    // A copy: QCoro moves from an lvalue given to co_return.
    co_return word;
}

QCoro::Task<> CallKit::promptMicrophonePermission()
{
    // Only ever reached with a refused permission, which the desktop never has.
    const bool foreground =
        !qGuiApp || QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (!foreground) {
        // The handler has to disconnect itself, but the connection is known only once connect()
        // has returned; the shared pointer lets the handler see the value assigned afterwards.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                        [this, once](Qt::ApplicationState state) {
                            if (state != Qt::ApplicationActive)
                                return;
                            // Removed before prompting again, so a later activation does not run
                            // this handler a second time. The new prompt checks the application
                            // state afresh.
                            disconnect(*once);
                            detached(promptMicrophonePermission(),
                                     QStringLiteral("microphone_permission_prompt"));
                        });
        // The task completes here with no dialog shown; the handler starts a separate, detached
        // prompt.
        co_return;
    }
    std::exception_ptr failure;
    try {
        QStackedWidget *host = ZelRouter::instance().host();
        QWidget *root = host ? host->window() : nullptr;
        auto showing = PermissionService::showPermissionDialog(
            root, ZelL10nContext::l10n(root).callMicPermissionOff());
        co_await std::move(showing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        slog().warning(QStringLiteral("Failed to show the microphone permission dialog"),
                       errorText(failure));
}

// The options are a reference read again after the permission await, so the caller must keep them
// alive until this task completes.
QCoro::Task<InitialMicrophonePath> CallKit::chooseInitialMicrophone(const CallOptions &options)
{
    auto reading = refreshMicrophonePermission();
    const QString permission = co_await std::move(reading);
    const bool allowed = fastConnectMicrophoneAllowed(permission, options.microphoneOn);
    // Joining with the microphone off is a choice, not a refusal: it yields the path none with no
    // report and no prompt.
    if (options.microphoneOn && !allowed) {
        if (m_telemetry)
            m_telemetry->microphonePermissionBlocked(permission);
        slog().warning(QStringLiteral("Fast Connect microphone not requested: permission=") +
                       permission);
        // Detached, so the join does not wait for the dialog to be answered.
        detached(promptMicrophonePermission(), QStringLiteral("microphone_permission_prompt"));
    }
    const InitialMicrophonePath path =
        allowed ? InitialMicrophonePath::fastConnect : InitialMicrophonePath::none;
    // Started on both paths, with false for none, because settling and failing the join call the
    // tracker without checking which path was chosen.
    m_fastConnect.start(path == InitialMicrophonePath::fastConnect, m_telemetry);
    co_return path;
}

QCoro::Task<> CallKit::settleMicrophoneAfterJoin()
{
    const LocalParticipant *local = m_room ? m_room->localParticipant() : nullptr;
    // With no room or no local participant this confirms false.
    auto confirming = m_fastConnect.confirm(local && local->isMicrophoneEnabled());
    if (!co_await std::move(confirming))
        slog().warning(QStringLiteral("Fast Connect microphone was not published"));
    // Comes after the confirmation, so the Fast Connect result is judged before a waiting intent
    // can change the microphone's state.
    auto flushing = m_micIntents->flushPending();
    co_await std::move(flushing);
}

// The error is taken by value because failPendingMicrophone runs this detached, and its own
// reference may be gone before the awaits finish.
QCoro::Task<> CallKit::failMicrophoneJoin(std::exception_ptr error)
{
    auto tracking = m_fastConnect.fail(error);
    co_await std::move(tracking);
    auto failing = m_micIntents->failPending(error);
    co_await std::move(failing);
}

QCoro::Task<> CallKit::cancelPendingMicrophone()
{
    auto cancelling = m_micIntents->cancelPending();
    co_await std::move(cancelling);
}

void CallKit::failPendingMicrophone(const std::exception_ptr &error)
{
    // The pending intent is taken out at once; only the reports may wait.
    detached(failMicrophoneJoin(error), QStringLiteral("microphone_join_failed"));
}

// Applies the pending intent without waiting (room connected or reconnected,
// a reconnect found without its event).
void CallKit::flushPendingMicrophone()
{
    // Connecting can also flush through settleMicrophoneAfterJoin, so there may be no intent left
    // to apply here.
    m_micIntents->flushPendingSoon();
}

void CallKit::stopMicrophoneHealthMonitor()
{
    // Counterpart of the start() made when the room reports Connected.
    m_micHealth->stop();
}

} // namespace zel
