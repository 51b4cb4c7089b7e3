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

// The text members of an object as attributes; others are left out.
inline RoomAttributes attributesOf(const Json &j)
{
    RoomAttributes out;
    if (!j.is_object())
        return out;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.value().is_string())
            out.insert(QString::fromStdString(it.key()),
                       QString::fromStdString(it.value().get<std::string>()));
    return out;
}

inline RoomEvent eventOf(RoomEvent::Type type, const QString &identity = {})
{
    RoomEvent e{type};
    e.identity = identity;
    return e;
}

} // namespace zel::devroom
