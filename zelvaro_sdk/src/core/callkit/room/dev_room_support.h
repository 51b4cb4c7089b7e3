#pragma once

// Helpers shared by the sources of DevRoom; not for other code.

#include "core/callkit/room/room.h"

#include <nlohmann/json.hpp>

namespace zel::devroom {

using Json = nlohmann::ordered_json;

// The member of an object, or null.
inline const Json &field(const Json &j, const char *key)
{
    static const Json null;
    if (!j.is_object())
        return null;
    const auto it = j.find(key);
    return it == j.end() ? null : *it;
}

inline RoomEvent eventOf(RoomEvent::Type type, const QString &identity = {})
{
    RoomEvent e{type};
    e.identity = identity;
    return e;
}

} // namespace zel::devroom
