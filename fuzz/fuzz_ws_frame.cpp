// A realtime text frame as the socket client reads it, then what the event
// stream does with the event: copies it and prints its payload.
#include "api/ws/ws_api.h"
#include "fuzz_support.h"
#include "models/json_read.h"

#include <stdexcept>

using namespace zel;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zelfuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const WsApi::Frame frame = WsApi::decodeFrame(text);
        const EventMsg copy = frame.event;
        (void)copy.payload.dump(-1, ' ', false, Json::error_handler_t::replace);
        (void)eventMsgTypeName(copy.type);
    } catch (const ModelTypeError &) {
    } catch (const std::invalid_argument &) {
    }
    return 0;
}
