#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zel {

// A parsed application version: one to four numeric parts and an optional
// pre-release label. Build metadata ("+77") is accepted and dropped.
class AppVersion
{
public:
    // "v1.2", " 1.0.49-rc1+5 "; none for anything else.
    static std::optional<AppVersion> tryParse(const std::optional<QString> &text);

    const QList<int> &parts() const { return m_parts; }
    const std::optional<QString> &label() const { return m_label; }

    // Missing parts count as 0; a version with a label sorts before the same
    // version without one; labels compare by code units.
    int compareTo(const AppVersion &other) const;
    bool operator<(const AppVersion &other) const { return compareTo(other) < 0; }
    bool operator==(const AppVersion &other) const { return compareTo(other) == 0; }
    size_t hash() const;
    QString toString() const;

private:
    QList<int> m_parts;
    std::optional<QString> m_label;
};

} // namespace zel
