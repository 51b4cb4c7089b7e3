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

} // namespace zeldev
