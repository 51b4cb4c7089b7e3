/*
 * Turns one text frame into an id, a type word and a body, testing the size before parsing and
 * each key's kind before reading its value. All refusals leave through one helper that hands out
 * the reason.
 */
#include "room_frame.h"

#include "utils/bounded_json.h"

namespace zeldev {

namespace {
constexpr qsizetype kMaxFrame = 1 << 20;
}

std::optional<RoomClientFrame> parseRoomClientFrame(const QByteArray &text, QString *error)
{
    auto fail = [&](const char *why) -> std::optional<RoomClientFrame> {
        if (error)
            *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    if (text.size() > kMaxFrame)
        return fail("frame too large");
    Json j = zel::parseJsonBounded(std::string_view(text.constData(), size_t(text.size())));
    if (j.is_discarded() || !j.is_object())
        return fail("not a JSON object");
    const auto id = j.find("id");
    if (id == j.end() || !id->is_number_integer() || id->get<qint64>() <= 0)
        return fail("id must be a positive integer");
    const auto type = j.find("type");
    if (type == j.end() || !type->is_string() || type->get_ref<const std::string &>().empty())
        return fail("type must be a word");
    RoomClientFrame frame;
    frame.id = id->get<qint64>();
    frame.type = QString::fromStdString(type->get<std::string>());
    // With both envelope keys erased, the body holds just the rest:
    // {"id":7,"type":"join","token":"x"} leaves {"token":"x"}.
    j.erase("id");
    j.erase("type");
    frame.body = std::move(j);
    return frame;
}

} // namespace zeldev
