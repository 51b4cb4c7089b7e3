#pragma once

#include "http_message.h"

#include <QString>

#include <optional>

namespace zeldev {

// One frame a room client sends: a request with a positive integer id, a type
// word and the rest of the object as its body.
struct RoomClientFrame
{
    qint64 id = 0;
    QString type;
    Json body;
};

// Decodes a text frame; nullopt (with the reason in *error) for anything that
// is not such a request. Never throws.
std::optional<RoomClientFrame> parseRoomClientFrame(const QByteArray &text, QString *error);

// Short forms the room files use when reading and writing frame bodies.
namespace roomjson {
inline std::string s(const QString &text)
{
    return text.toStdString();
}

// The string under key, or fallback when it is absent or not a string.
inline QString q(const Json &j, const char *key, const QString &fallback = {})
{
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                            : fallback;
}
} // namespace roomjson

} // namespace zeldev
