#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>

namespace zel {

using Json = nlohmann::ordered_json;

// Parsing JSON does not recurse, but copying a value and writing it back to
// text do: a value nested some 100,000 levels deep (about 200 kB of brackets)
// overflows the stack of whichever thread touches it next. No reply, frame or
// payload the client reads nests anywhere near this far.
inline constexpr int kMaxJsonDepth = 512;

// No text the client reads comes near this; a larger one is refused before
// any of it is parsed. Transports bound what they read on their own.
inline constexpr std::size_t kMaxJsonBytes = std::size_t(64) << 20;

// Every JSON text from outside the process (replies, realtime frames,
// notification payloads, room frames, participant metadata, stored values) is
// parsed here, in time linear in its length. Gives the discarded value
// (is_discarded()) when the text is not JSON, is longer than maxBytes, or holds
// an object or list nested deeper than maxDepth (the outermost one counts as
// level 1). A key repeated in one object keeps its first place and takes the
// last value; numbers keep their kind (7.0 stays a double).
Json parseJsonBounded(std::string_view text, int maxDepth = kMaxJsonDepth,
                      std::size_t maxBytes = kMaxJsonBytes);

} // namespace zel
