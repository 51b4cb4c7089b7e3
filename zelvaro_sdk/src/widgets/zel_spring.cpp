/*
 * Solves the motion of a damped spring for the distance from the target. The constructor picks the
 * form of the solution from the damping and fits its two coefficients to the start and the
 * velocity; position() and velocity() then evaluate it for a given time, with no state carried
 * from one call to the next.
 */
#include "zel_spring.h"

#include <cmath>

namespace zel {

ZelSpring::ZelSpring(double mass, double stiffness, double dampingRatio, double start,
                     double target, double velocity)
    : m_target(target)
{
    // With mass 1 and stiffness 100, a ratio of 1 gives damping 20 and disc 0 (critical), 0.5
    // gives 10 and -300 (under), 2 gives 40 and 1200 (over).
    const double damping = dampingRatio * 2.0 * std::sqrt(mass * stiffness);
    const double disc = damping * damping - 4.0 * mass * stiffness;
    const double x0 = start - target;
    // Rounding can miss zero narrowly, and the other branches would then divide by almost nothing.
    if (std::abs(disc) < 1e-9) {
        m_kind = Kind::critical;
        m_r1 = -damping / (2.0 * mass);
        m_a = x0;
        m_b = velocity - m_r1 * x0;
    } else if (disc > 0) {
        m_kind = Kind::over;
        m_r1 = (-damping - std::sqrt(disc)) / (2.0 * mass);
        m_r2 = (-damping + std::sqrt(disc)) / (2.0 * mass);
        // Solves m_a + m_b = x0 and m_r1 * m_a + m_r2 * m_b = velocity.
        m_b = (velocity - m_r1 * x0) / (m_r2 - m_r1);
        m_a = x0 - m_b;
    } else {
        m_kind = Kind::under;
        m_r1 = -damping / (2.0 * mass);         // decay
        m_r2 = std::sqrt(-disc) / (2.0 * mass); // angular frequency
        m_a = x0;
        m_b = (velocity - m_r1 * x0) / m_r2;
    }
}

double ZelSpring::position(double t) const
{
    switch (m_kind) {
    case Kind::critical:
        return m_target + (m_a + m_b * t) * std::exp(m_r1 * t);
    case Kind::over:
        return m_target + m_a * std::exp(m_r1 * t) + m_b * std::exp(m_r2 * t);
    case Kind::under:
        break;
    }
    return m_target + std::exp(m_r1 * t) * (m_a * std::cos(m_r2 * t) + m_b * std::sin(m_r2 * t));
}

double ZelSpring::velocity(double t) const
{
    switch (m_kind) {
    case Kind::critical:
        return std::exp(m_r1 * t) * (m_b + m_r1 * (m_a + m_b * t));
    case Kind::over:
        return m_a * m_r1 * std::exp(m_r1 * t) + m_b * m_r2 * std::exp(m_r2 * t);
    case Kind::under:
        break;
    }
    const double e = std::exp(m_r1 * t);
    const double c = std::cos(m_r2 * t);
    const double s = std::sin(m_r2 * t);
    // The derivative of position() by the product rule; the two have to change together.
    return e * (m_r1 * (m_a * c + m_b * s) + m_r2 * (m_b * c - m_a * s));
}

bool ZelSpring::isDone(double t) const
{
    // Both tests are needed: a swinging spring crosses the target at speed and stands still at its
    // turning points.
    return std::abs(position(t) - m_target) < 0.01 && std::abs(velocity(t)) < 0.01 * 60;
}

} // namespace zel
