/*
 * Looks up and merges event parameters by a linear key search, which keeps their insertion order.
 */
#include "core/analytics/zel_event.h"

namespace zel {

ZelEvent ZelEvent::withParameters(const ZelEventParameters &extra) const
{
    ZelEvent copy = *this;
    // An overwritten key keeps its position and a new one goes to the end: a=1 extended by a=2,
    // b=3 gives a=2, b=3.
    for (const auto &[key, val] : extra) {
        bool replaced = false;
        for (auto &entry : copy.parameters) {
            if (entry.first == key) {
                entry.second = val;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            copy.parameters.append({key, val});
    }
    return copy;
}

const ZelEventValue *ZelEvent::value(const QString &key) const
{
    // Returns the first match; the pointer refers into parameters and is invalid once that list
    // changes.
    for (const auto &entry : parameters) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

} // namespace zel
