// A room frame as both sides read it: the client's decoder of what the room
// server sends and the dev server's decoder of what a client sends, then the
// typed readers on whatever decoded, and a participant's metadata text read as
// the call engine reads it.
#include "core/callkit/room/room_frame.h"
#include "core/callkit/room/room_types.h"
#include "fuzz_support.h"
#include "room_frame.h"
#include "utils/bounded_json.h"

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
        const QString metadata = zel::roomText(frame->body, "metadata");
        if (metadata.size() <= zel::kMaxParticipantMetadataChars) {
            const zel::Json read = zel::parseJsonBounded(metadata.toStdString());
            (void)zel::Json(read).dump();
        }
        (void)frame->body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
    if (const auto frame = zeldev::parseRoomClientFrame(text, &error))
        (void)frame->body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return 0;
}
