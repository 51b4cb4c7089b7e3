#pragma once

#include "api/api_failure.h"
#include "api/http/rest_upload.h"
#include "api/rpc/rpc_auth.h"
#include "api/rpc/rpc_batch.h"
#include "api/ws/ws_api.h"

namespace zel {

// The one object through which the client reaches the server: one wrapper
// per server domain, all sharing the process-wide ApiClient. Wrappers of the
// domains that later parts of the client use join it with them.
class ZelApi
{
public:
    static ZelApi &instance();

    const Errs errs{};
    WsApi ws;
    RpcBatch batch;
    RpcAuth auth;
    RestUpload upload;

private:
    ZelApi() = default;
};

// The facade, created at first use and kept until the process ends.
inline ZelApi &zelApi()
{
    return ZelApi::instance();
}

} // namespace zel
