// A room frame as both sides read it: the client's decoder of what the room
// server sends and the dev server's decoder of what a client sends, then the
// typed readers on whatever decoded.
#include "core/callkit/room/room_frame.h"
#include "fuzz_support.h"
#include "room_frame.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zelfuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    if (const auto frame = zel::parseRoomServerFrame(text, &error)) {
        (void)zel::roomText(frame->body, "identity");
        (void)zel::roomBool(frame->body, "muted");
        (void)zel::roomNumber(frame->body, "level");
        (void)frame->body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
    if (const auto frame = zeldev::parseRoomClientFrame(text, &error))
        (void)frame->body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return 0;
}
