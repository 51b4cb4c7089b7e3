#pragma once

#include "core/analytics/call/thermal_call_policy.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace zel {

class Room;

// One held-back video that the governor can bring back.
class ThermalVideoTarget
{
public:
    virtual ~ThermalVideoTarget() = default;
    virtual QCoro::Task<> enable() = 0;
    virtual QCoro::Task<> preferHighQuality() = 0;
};
using ThermalVideoTargets = std::vector<std::unique_ptr<ThermalVideoTarget>>;

// Brings the remote videos back when the heat level returns to normal and
// reports each such step. It never holds a video back itself, and on the
// desktop the level never changes: apply() restores nothing.
class ThermalVideoGovernor : public QObject
{
    Q_OBJECT
public:
    using TargetsProvider = std::function<ThermalVideoTargets()>;
    using ReportFn = std::function<void(ThermalCallLevel level, int videos)>;

    ThermalVideoGovernor(TargetsProvider targets, ThermalLevelHolder &level, ReportFn onApplied,
                         QObject *parent = nullptr);

    // Targets worked out anew each time they are needed: every remote video
    // publication (camera and screen share) of the room the provider gives
    // then, in the room's order; follows ThermalCallPolicy::level().
    static std::unique_ptr<ThermalVideoGovernor> forRoom(std::function<Room *()> room,
                                                         ReportFn onApplied);

    // Follows the level; later calls do nothing.
    void start();
    bool isStarted() const { return m_started; }
    bool isMitigated() const { return m_mitigated; }

    // The number of videos restored: 0 unless videos are held back.
    int apply();

private:
    void onLevel(ThermalCallLevel level);

    TargetsProvider m_targets;
    ThermalLevelHolder &m_level;
    ReportFn m_onApplied;
    bool m_mitigated = false;
    bool m_started = false;
};

} // namespace zel
