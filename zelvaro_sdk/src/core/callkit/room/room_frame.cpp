/*
 * Turns the text frames of the room server into typed frames and reads values out of their JSON
 * without trusting its shape. A frame is checked for size, parsed, then told apart by its "type"
 * word into a response, an event or an error. Anything else ends in nullopt with a reason. The
 * three typed readers serve this decoder and also whoever later reads the frame's body.
 */
#include "core/callkit/room/room_frame.h"

#include "utils/bounded_json.h"
namespace zel {

using Json = nlohmann::ordered_json;

namespace {
// In bytes, 4194304. A frame of exactly this size still passes.
constexpr qsizetype kMaxFrame = 4 << 20;
}

QString roomText(const Json &j, const char *key, const QString &fallback)
{
    if (!j.is_object())
        return fallback;
    const auto it = j.find(key);
    // The fallback stands in for a missing or mistyped value only; a present but empty string
    // comes back empty.
    return it != j.end() && it->is_string()
               ? QString::fromStdString(it->get_ref<const std::string &>())
               : fallback;
}

bool roomBool(const Json &j, const char *key, bool fallback)
{
    if (!j.is_object())
        return fallback;
    const auto it = j.find(key);
    return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

double roomNumber(const Json &j, const char *key, double fallback)
{
    if (!j.is_object())
        return fallback;
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : fallback;
}

std::optional<RoomServerFrame> parseRoomServerFrame(const QByteArray &text, QString *error)
{
    auto fail = [&](const char *why) -> std::optional<RoomServerFrame> {
        if (error)
            *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    if (text.size() > kMaxFrame)
        return fail("frame too large");
    Json j = parseJsonBounded(std::string_view(text.constData(), size_t(text.size())));
    if (j.is_discarded() || !j.is_object())
        return fail("not a JSON object");
    const QString type = roomText(j, "type");
    RoomServerFrame frame;
    if (type == QLatin1String("response")) {
        const auto id = j.find("id");
        // The sign check also catches ids beyond the signed 64-bit range: 9223372036854775808
        // turns negative on conversion and is refused.
        if (id == j.end() || !id->is_number_integer() || id->get<qint64>() <= 0)
            return fail("a response needs a positive integer id");
        const auto ok = j.find("ok");
        if (ok == j.end() || !ok->is_boolean())
            return fail("a response needs ok");
        frame.kind = RoomServerFrame::Kind::Response;
        frame.id = id->get<qint64>();
        frame.ok = ok->get<bool>();
        if (frame.ok) {
            const auto result = j.find("result");
            // A success without "result" gets an empty object. A present result is taken as it is,
            // whatever its JSON type.
            frame.body = result != j.end() ? std::move(*result) : Json::object();
        } else {
            const auto err = j.find("error");
            if (err == j.end() || !err->is_object())
                return fail("a failed response needs an error object");
            frame.errorCode = roomText(*err, "code");
            frame.errorMessage = roomText(*err, "message");
        }
        return frame;
    }
    if (type == QLatin1String("event")) {
        frame.kind = RoomServerFrame::Kind::Event;
        frame.event = roomText(j, "event");
        if (frame.event.isEmpty())
            return fail("an event needs its word");
        // The event word is copied out before this move, which leaves j without its content. The
        // body still holds "type" and "event" beside the event's own keys.
        frame.body = std::move(j);
        return frame;
    }
    if (type == QLatin1String("error")) {
        frame.kind = RoomServerFrame::Kind::Error;
        frame.errorMessage = roomText(j, "message");
        return frame;
    }
    return fail("unknown frame type");
}

} // namespace zel
