#pragma once

namespace zel {

// The result of an operation whose reply the client does not read.
struct RpcEmpty
{
};

} // namespace zel
