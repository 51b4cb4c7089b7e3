/*
 * Turns a text into a repeatable colour: its hash picks a hue inside the configured range, and an
 * HSL to RGB conversion yields the channels. The result is cached on first use, which holds
 * because the inputs are set only at construction.
 */
#include "utils/color_hash.h"

#include <cmath>

namespace zel {

ColorHash::ColorHash(QString text, double saturation, double lightness, double hueMin,
                     double hueMax)
    : m_text(std::move(text))
    , m_saturation(saturation)
    , m_lightness(lightness)
    , m_hueMin(hueMin)
    , m_hueMax(hueMax)
{}

quint32 ColorHash::stableHash(const QString &text)
{
    quint32 hash = 2166136261u;
    for (const char byte : text.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return hash;
}

QColor ColorHash::toColor() const
{
    if (m_color)
        return *m_color;
    // At least 1, so the modulo never divides by zero. With the defaults, "a" hashes to
    // 3826002220, giving hue 340 and the colour (191, 64, 106).
    const auto range = quint32(std::max(1.0, m_hueMax - m_hueMin));
    const double h = (m_hueMin + double(stableHash(m_text) % range)) / 360.0;
    const double l = m_lightness;
    const double s = m_saturation;
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    auto f = [p, q](double t) {
        // Wraps a shifted hue back into the 0 to 1 range, so -0.1 becomes 0.9.
        t -= std::floor(t);
        if (t < 1.0 / 6)
            return p + (q - p) * 6 * t;
        if (t < 0.5)
            return q;
        if (t < 2.0 / 3)
            return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    auto channel = [](double v) { return int(std::lround(v * 255)) & 0xff; };
    m_color = QColor(channel(f(h + 1.0 / 3)), channel(f(h)), channel(f(h - 1.0 / 3)));
    return *m_color;
}

QString ColorHash::debugText() const
{
    return QLatin1String("ColorHash{color: ") + toColor().name(QColor::HexArgb) + u'}';
}

} // namespace zel
