/*
 * Switches the voice assistant on and off by requests to the room's main agent and keeps the
 * outcome in one flag. A start sets the flag only after a successful answer, a stop clears it even
 * when the request fails, and a reset clears it without any request. The room, its local
 * participant and the agent are looked up anew for each request, and changed() is emitted only
 * when the flag flips.
 */
#include "core/callkit/engine/voice_ai_controller.h"

#include "core/callkit/engine/translate_controller.h"
#include "utils/logger.h"

#include <QPointer>

namespace zel {

VoiceAiController::VoiceAiController(std::function<Room *()> room, QObject *parent)
    : QObject(parent)
    , m_room(std::move(room))
{}

QCoro::Task<> VoiceAiController::start()
{
    if (m_on)
        co_return;
    Room *room = m_room ? m_room() : nullptr;
    LocalParticipant *local = room ? room->localParticipant() : nullptr;
    RemoteParticipant *agent = room ? findMainAgent(*room) : nullptr;
    if (!local || !agent) {
        slog().info(QStringLiteral("[VoiceAiController] start: agent or local not available"));
        co_return;
    }
    // The controller may be destroyed while the request waits, so no member is touched after the
    // co_await before this pointer is checked.
    QPointer<VoiceAiController> self(this);
    auto asking = askAgent(*local, *agent, QStringLiteral("agentVoiceAiStart"));
    const std::optional<QString> failure = co_await std::move(asking);
    if (!self)
        co_return;
    if (failure) {
        slog().info(QStringLiteral("[VoiceAiController] start RPC failed: ") + *failure);
        co_return;
    }
    // Two overlapping starts both pass the first check; the one answered second leaves here, so
    // changed() is emitted once.
    if (m_on)
        co_return;
    m_on = true;
    Q_EMIT changed();
}

QCoro::Task<> VoiceAiController::stop()
{
    if (!m_on)
        co_return;
    Room *room = m_room ? m_room() : nullptr;
    LocalParticipant *local = room ? room->localParticipant() : nullptr;
    RemoteParticipant *agent = room ? findMainAgent(*room) : nullptr;
    QPointer<VoiceAiController> self(this);
    if (local && agent) {
        auto asking = askAgent(*local, *agent, QStringLiteral("agentVoiceAiStop"));
        const std::optional<QString> failure = co_await std::move(asking);
        if (failure)
            slog().info(QStringLiteral("[VoiceAiController] stop RPC failed: ") + *failure);
    }
    // A reset() or another stop() may have cleared the flag during the wait.
    if (!self || !m_on)
        co_return;
    m_on = false;
    Q_EMIT changed();
}

QCoro::Task<> VoiceAiController::toggle()
{
    auto running = m_on ? stop() : start();
    co_await std::move(running);
}

void VoiceAiController::reset()
{
    if (!m_on)
        return;
    m_on = false;
    Q_EMIT changed();
}

} // namespace zel
