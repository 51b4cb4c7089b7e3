// A server reply body as the HTTP client reads it: the content type and status
// come from the first two bytes, the body is the rest. Then what the client
// does with a parsed reply: the JSON-RPC result or error, the batch check,
// the REST envelope and the log form.
#include "api/http/reply_parser.h"
#include "fuzz_support.h"

#include <array>

using namespace zel;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zelfuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const std::array<QByteArray, 6> types{
        "application/json", "application/json; charset=utf-8",      "application/problem+json",
        "text/plain",       "application/json; charset=iso-8859-1", ""};
    static const std::array<int, 4> statuses{200, 401, 404, 500};
    const QByteArray contentType = types[data[0] % types.size()];
    const int status = statuses[data[1] % statuses.size()];
    const QByteArray body(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    try {
        const Json reply = parseJsonObjectResponse(body, contentType, status);
        // What the client keeps of a reply is a copy of a part of it.
        if (const auto result = reply.find("result"); result != reply.end())
            (void)Json(*result);
        (void)jsonText(reply, "message");
        (void)findBatchError(reply);
        (void)restFailure(reply, status);
        (void)jsonDump(reply);
        try {
            (void)restData(reply);
        } catch (const RpcException &) {
        }
        try {
            (void)restList(reply);
        } catch (const RpcException &) {
        }
    } catch (const RpcException &) {
    }
    return 0;
}
