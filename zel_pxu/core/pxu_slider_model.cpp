/*
 * Converts between slider values and track fractions from 0 to 1, and formats values as text. The
 * constructor settles the range and divisions that the conversions depend on.
 */
#include "core/pxu_slider_model.h"

#include <algorithm>
#include <cmath>

namespace pxu {

PxuSliderModel::PxuSliderModel(const SliderProps &props)
    : m_min(std::isfinite(props.min) ? props.min : 0)
    , m_max(std::isfinite(props.max) ? props.max : 100)
    , m_step(props.step)
    , m_dots(props.dots)
    , m_measure(props.measure)
{
    // Must come before the clamp below, which requires its lower bound not to exceed the upper.
    if (m_min > m_max)
        std::swap(m_min, m_max);
    if (props.dots || props.step != 1) {
        // Divisions split the range evenly, so step 30 over 0 to 100 rounds to 3 parts of 33.3
        // each.
        const double n =
            std::isfinite(m_step) && m_step > 0 ? std::round((m_max - m_min) / m_step) : 0;
        if (std::isfinite(n) && n >= 1 && n <= kMaxDivisions)
            m_divisions = int(n);
    }
    m_start = std::isfinite(props.value) ? std::clamp(props.value, m_min, m_max) : m_min;
}

double PxuSliderModel::fraction(double v) const
{
    if (m_max <= m_min)
        return 0;
    return std::clamp((v - m_min) / (m_max - m_min), 0.0, 1.0);
}

double PxuSliderModel::valueAt(double f) const
{
    f = std::clamp(f, 0.0, 1.0);
    if (m_divisions > 0)
        f = std::round(f * m_divisions) / m_divisions;
    return m_min + (m_max - m_min) * f;
}

double PxuSliderModel::snap(double v) const
{
    // With 4 divisions over 0 to 100, 30 becomes 0.3, rounds to 1/4 and returns 25.
    return valueAt(fraction(v));
}

QString PxuSliderModel::label(double v) const
{
    const bool fractional = std::isfinite(m_step) && std::fmod(m_step, 1.0) != 0;
    // A whole step drops the fraction without rounding, so 7.9 shows as 7.
    QString text = fractional ? QString::number(v, 'f', 1) : QString::number(qint64(std::trunc(v)));
    if (!m_measure.isEmpty())
        text += QLatin1Char(' ') + m_measure;
    return text;
}

QString PxuSliderModel::valueText(double v)
{
    return doubleText(v);
}

} // namespace pxu
