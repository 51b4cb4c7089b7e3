#pragma once

#include <QList>
#include <QString>

#include <utility>
#include <variant>

namespace zel {

// A parameter value: a text, an integer or a boolean.
using ZelEventValue = std::variant<QString, qint64, bool>;
using ZelEventParameters = QList<std::pair<QString, ZelEventValue>>;

// One analytics event: a lower snake case name and its parameters in the order
// they were added.
struct ZelEvent
{
    QString name;
    ZelEventParameters parameters;

    // A copy whose parameters are overwritten (or extended) by the extra ones;
    // this event stays as it is.
    ZelEvent withParameters(const ZelEventParameters &extra) const;

    // The value of a key, or nullptr.
    const ZelEventValue *value(const QString &key) const;
    bool has(const QString &key) const { return value(key) != nullptr; }

    bool operator==(const ZelEvent &) const = default;
};

} // namespace zel
