#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace zel {

// One frame the room server sends: the answer to a request (by its id), a
// pushed event, or a complaint about a frame the client sent.
struct RoomServerFrame
{
    enum class Kind { Response, Event, Error };
    Kind kind = Kind::Event;
    qint64 id = 0;   // responses
    bool ok = false; // responses
    QString event;   // events: the event word
    QString errorCode;
    QString errorMessage;
    nlohmann::ordered_json body; // result of a response, the whole object of an event
};

// Decodes a text frame; nullopt (with the reason in *error) for anything that
// is not one of the three shapes. Never throws.
std::optional<RoomServerFrame> parseRoomServerFrame(const QByteArray &text, QString *error);

// Typed readers of a decoded body that tolerate missing or mistyped keys.
QString roomText(const nlohmann::ordered_json &j, const char *key, const QString &fallback = {});
bool roomBool(const nlohmann::ordered_json &j, const char *key, bool fallback = false);
double roomNumber(const nlohmann::ordered_json &j, const char *key, double fallback = 0);

} // namespace zel
