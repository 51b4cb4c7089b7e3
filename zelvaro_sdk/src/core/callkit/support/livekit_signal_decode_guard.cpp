/*
 * Separates undecodable signalling messages from a room's other failures. The hook from
 * failureHook() offers each failure to handle(), which counts and reports the ones it recognises;
 * the rest go on to the uncaught-error recorder. The running count also decides how far a report
 * travels.
 */
#include "core/callkit/support/livekit_signal_decode_guard.h"

#include "core/analytics/call/call_diagnostics.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "utils/detached.h"
#include "utils/logger.h"

#include <array>
#include <utility>

namespace zel {

QString signalDecodeCode(const QString &errorText)
{
    // The order matters when a text holds several phrases: "Invalid tag, message truncated" gives
    // "invalid_tag". Phrases must be in lower case, because the text is lower-cased before the
    // search.
    static const std::array<std::pair<QLatin1String, QLatin1String>, 6> codes{{
        {QLatin1String("end-group tag"), QLatin1String("end_group_tag_mismatch")},
        {QLatin1String("invalid tag"), QLatin1String("invalid_tag")},
        {QLatin1String("truncated"), QLatin1String("truncated_message")},
        {QLatin1String("invalid wire type"), QLatin1String("invalid_wire_type")},
        {QLatin1String("malformed varint"), QLatin1String("malformed_varint")},
        {QLatin1String("too large"), QLatin1String("message_too_large")},
    }};
    const QString text = errorText.toLower();
    for (const auto &[phrase, code] : codes) {
        if (text.contains(phrase))
            return code;
    }
    return QStringLiteral("protobuf_decode");
}

bool isLiveKitSignalDecodeFailure(const RoomError &error)
{
    return error.kind() == RoomErrorKind::SignalDecode;
}

LiveKitSignalDecodeGuard &LiveKitSignalDecodeGuard::instance()
{
    // Never deleted, so hooks that captured this pointer stay valid until the process ends.
    static auto *guard = new LiveKitSignalDecodeGuard(CallDiagnostics::instance());
    return *guard;
}

LiveKitSignalDecodeGuard::LiveKitSignalDecodeGuard(CallDiagnostics &diagnostics)
    : m_diagnostics(diagnostics)
{}

bool LiveKitSignalDecodeGuard::handle(const RoomError &error)
{
    if (!isLiveKitSignalDecodeFailure(error))
        return false;
    // Counted before reporting, so the first failure of a call reaches report() as 1.
    ++m_count;
    report(error, signalDecodeCode(error.message()), m_count);
    return true;
}

Room::FailureHook LiveKitSignalDecodeGuard::failureHook()
{
    return [this](const RoomError &error) {
        if (handle(error))
            return;
        // Handled as it would be outside the room: the uncaught-error recorder.
        reportUncaught(std::make_exception_ptr(error), QStringLiteral("zone"));
    };
}

void LiveKitSignalDecodeGuard::report(const RoomError &error, const QString &code, int count)
{
    m_diagnostics.add(QStringLiteral("call_signal_decode_failed"),
                      nlohmann::ordered_json{{"code", code.toStdString()}, {"count", count}});
    // From the second failure on, only the diagnostics entry above is made, which keeps a burst
    // out of analytics.
    if (count >= 2)
        return;
    // Everything is passed as a by-value parameter and lives in the coroutine's frame; captures
    // would die with the temporary lambda at the end of this statement. Nobody awaits the task, so
    // errors must be caught inside it.
    [](ZelEvent event, std::exception_ptr failure, QString code) -> QCoro::Task<> {
        try {
            ZelAnalytics::instance().recordError(failure,
                                                 {{QStringLiteral("signal_decode_code"), code}});
            co_await ZelAnalytics::instance().logEvent(std::move(event));
        } catch (...) {
            slog().warning(QStringLiteral("signal decode report failed: ") +
                           errorText(std::current_exception()));
        }
    }(ZelEvents::callSignalDecodeFailed(code), std::make_exception_ptr(error), code);
}

} // namespace zel
