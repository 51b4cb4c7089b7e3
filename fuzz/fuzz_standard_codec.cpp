// Channel messages between plug-ins and the client: a value, a method call
// and a reply envelope. What decodes must encode to bytes that decode again
// and encode to the same bytes (compared as bytes: a NaN is never equal to
// itself, and a size may arrive in a longer form than the encoder writes).
#include "engine/standard_codec.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

using engine::StandardMessageCodec;
using engine::StandardMethodCodec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto decoded = StandardMessageCodec::decode(bytes);
    if (decoded.value) {
        const QByteArray again = StandardMessageCodec::encode(*decoded.value);
        const auto twice = StandardMessageCodec::decode(again);
        if (!twice.value || StandardMessageCodec::encode(*twice.value) != again)
            std::abort();
    }
    if (const auto call = StandardMethodCodec::decodeMethodCall(bytes)) {
        const QByteArray again = StandardMethodCodec::encodeMethodCall(*call);
        const auto back = StandardMethodCodec::decodeMethodCall(again);
        if (!back || StandardMethodCodec::encodeMethodCall(*back) != again)
            std::abort();
    }
    (void)StandardMethodCodec::decodeEnvelope(bytes);
    return 0;
}
