#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace zel {

using Json = nlohmann::ordered_json;

// Parsing JSON does not recurse, but copying a value and writing it back to
// text do: a value nested some 100,000 levels deep (about 200 kB of brackets)
// overflows the stack of whichever thread touches it next. No reply, frame or
// payload the client reads nests anywhere near this far.
inline constexpr int kMaxJsonDepth = 512;

// Every JSON text from outside the process (replies, realtime frames,
// notification payloads, tokens) is parsed here. Gives the discarded value
// (is_discarded()) when the text is not JSON or holds an object or list nested
// deeper than maxDepth (the outermost one counts as level 1).
Json parseJsonBounded(std::string_view text, int maxDepth = kMaxJsonDepth);

} // namespace zel
