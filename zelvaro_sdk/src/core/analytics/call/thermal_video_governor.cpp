/*
 * Restores the remote videos of a call room when the heat level changes. A change signal from the
 * shared level reaches onLevel(), which runs apply() and passes the number of restored videos to
 * the report callback. The targets come from a provider that is asked anew at each restore, so a
 * room joined or replaced after construction is still found. start() has to be called once before
 * any change is followed.
 */
#include "core/analytics/call/thermal_video_governor.h"

#include "core/callkit/room/participant.h"
#include "core/callkit/room/room.h"
#include "core/callkit/room/track_publication.h"

namespace zel {

namespace {

// One remote video publication of the room.
class PublicationTarget : public ThermalVideoTarget
{
public:
    explicit PublicationTarget(TrackPublicationPtr publication)
        : m_publication(std::move(publication))
    {}
    // Hands back the publication's own task and is no coroutine itself, so no coroutine frame
    // points to this wrapper, which apply() destroys on return.
    QCoro::Task<> enable() override { return m_publication->setEnabled(true); }
    QCoro::Task<> preferHighQuality() override
    {
        return m_publication->setVideoQuality(VideoQuality::High);
    }

private:
    TrackPublicationPtr m_publication;
};

// Started, not awaited; a failure of one publication is swallowed.
void safely(QCoro::Task<> operation)
{
    // The task is passed as a parameter and so moves into the coroutine's frame. A capture would
    // die with the temporary lambda at the first suspension.
    [](QCoro::Task<> op) -> QCoro::Task<> {
        try {
            co_await std::move(op);
        } catch (...) {
        }
    }(std::move(operation));
}

} // namespace

ThermalVideoGovernor::ThermalVideoGovernor(TargetsProvider targets, ThermalLevelHolder &level,
                                           ReportFn onApplied, QObject *parent)
    : QObject(parent)
    , m_targets(std::move(targets))
    , m_level(level)
    , m_onApplied(std::move(onApplied))
{}

std::unique_ptr<ThermalVideoGovernor> ThermalVideoGovernor::forRoom(std::function<Room *()> room,
                                                                    ReportFn onApplied)
{
    auto targets = [room = std::move(room)] {
        ThermalVideoTargets out;
        Room *current = room ? room() : nullptr;
        if (!current)
            return out;
        for (RemoteParticipant *participant : current->remoteParticipants()) {
            for (const TrackPublicationPtr &publication : participant->videoTrackPublications())
                out.push_back(std::make_unique<PublicationTarget>(publication));
        }
        return out;
    };
    return std::make_unique<ThermalVideoGovernor>(std::move(targets), ThermalCallPolicy::level(),
                                                  std::move(onApplied));
}

void ThermalVideoGovernor::start()
{
    // A second connect would run onLevel() twice for each change.
    if (m_started)
        return;
    m_started = true;
    connect(&m_level, &ThermalLevelHolder::changed, this, &ThermalVideoGovernor::onLevel);
}

int ThermalVideoGovernor::apply()
{
    if (!m_mitigated)
        return 0;
    // Without a provider the list is empty and the result is 0.
    ThermalVideoTargets targets = m_targets ? m_targets() : ThermalVideoTargets{};
    for (const auto &target : targets) {
        safely(target->enable());
        safely(target->preferHighQuality());
    }
    // Cleared once the operations are started, not when they finish, so a repeated call returns 0
    // instead of enabling the same videos again.
    m_mitigated = false;
    return int(targets.size());
}

void ThermalVideoGovernor::onLevel(ThermalCallLevel)
{
    const int videos = apply();
    if (m_onApplied)
        m_onApplied(ThermalCallLevel::normal, videos);
}

} // namespace zel
