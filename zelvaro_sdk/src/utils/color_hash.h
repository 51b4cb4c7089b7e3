#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace zel {

// A colour for a text that is the same in every run and on every machine.
class ColorHash
{
public:
    explicit ColorHash(QString text, double saturation = 0.5, double lightness = 0.5,
                       double hueMin = 0.0, double hueMax = 360.0);

    QColor toColor() const;
    QString debugText() const;

    // The stable hash of a text (FNV-1a over its UTF-8 bytes).
    static quint32 stableHash(const QString &text);

private:
    QString m_text;
    double m_saturation;
    double m_lightness;
    double m_hueMin;
    double m_hueMax;
    mutable std::optional<QColor> m_color;
};

} // namespace zel
