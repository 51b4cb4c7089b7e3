#pragma once

namespace zel {

// A damped spring from a start to a target with an initial velocity, solved in
// closed form (under-, critically or over-damped). Time in seconds.
class ZelSpring
{
public:
    ZelSpring(double mass, double stiffness, double dampingRatio, double start, double target,
              double velocity);

    double position(double t) const;
    double velocity(double t) const;
    // Close enough to the target and slow enough to stop.
    bool isDone(double t) const;
    double target() const { return m_target; }

private:
    double m_target;
    double m_a = 0; // coefficients of the solution
    double m_b = 0;
    double m_r1 = 0; // roots (over-/critically damped) or decay and frequency (under-damped)
    double m_r2 = 0;
    enum class Kind { under, critical, over } m_kind;
};

} // namespace zel
