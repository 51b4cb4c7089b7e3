/*
 * Rethrows the stored exception and lets the order of the catch clauses choose the reason word;
 * whatever matches no clause ends as "error".
 */
#include "core/callkit/engine/teardown/join_failure_reason.h"

#include "api/api_failure.h"
#include "core/callkit/engine/call_workspace_unavailable.h"
#include "core/callkit/room/room_types.h"
#include "core/callkit/room/timed_await.h"

namespace zel {

QString joinFailureReason(const std::exception_ptr &failure)
{
    // std::rethrow_exception must not be given a null pointer, so a missing exception is answered
    // before the try.
    if (!failure)
        return QStringLiteral("error");
    try {
        std::rethrow_exception(failure);
    } catch (const CallWorkspaceUnavailable &) {
        return QStringLiteral("workspace_unavailable");
    } catch (const ApiFailure &e) {
        // RpcException is an ApiFailure as well.
        return QStringLiteral("api_") + e.reason();
    } catch (const AwaitTimeout &) {
        return QStringLiteral("signal_timeout");
    } catch (const RoomError &e) {
        // The media time-out is a connection failure too: it is told apart first.
        switch (e.kind()) {
        // Gives the same word as an AwaitTimeout above, so the reason does not tell which of the
        // two limits ran out.
        case RoomErrorKind::SignalTimeout:
            return QStringLiteral("signal_timeout");
        case RoomErrorKind::MediaTimeout:
            return QStringLiteral("media_timeout");
        case RoomErrorKind::Negotiation:
            return QStringLiteral("negotiation");
        case RoomErrorKind::SignalConnect:
            return QStringLiteral("signal_connect");
        // These kinds have no word of their own; they leave the switch and reach the final return.
        case RoomErrorKind::SignalDecode:
        case RoomErrorKind::Other:
            break;
        }
    } catch (...) {
    }
    return QStringLiteral("error");
}

} // namespace zel
