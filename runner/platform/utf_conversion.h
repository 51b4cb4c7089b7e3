#pragma once

#include <string>
#include <string_view>

namespace platform {

// Strict UTF-16 to UTF-8: an unpaired surrogate fails the whole string, which
// then converts to the empty string rather than to replacement characters.
std::string Utf16ToUtf8Strict(std::u16string_view text);

// The same for a NUL-terminated string; a null pointer gives the empty string.
std::string WideToUtf8(const char16_t *text);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

} // namespace platform
