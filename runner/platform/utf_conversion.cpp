/*
 * Converts UTF-16 to UTF-8 and checks UTF-8 bytes, giving up at the first malformed unit instead
 * of repairing it. WideToUtf8 deals with null and hands over to Utf16ToUtf8Strict, which joins
 * surrogate pairs and has appendCodePoint write the bytes. IsValidUtf8 does its own decoding.
 */
#include "utf_conversion.h"

#include <cstdint>

namespace platform {

namespace {

bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Does not check cp: the caller must pass no surrogate and nothing above 0x10FFFF. U+20AC takes
// the three-byte branch and becomes E2 82 AC.
void appendCodePoint(std::string &out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

// Empty input gives an empty string too, so the result alone does not tell it from a failure.
std::string Utf16ToUtf8Strict(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !isLowSurrogate(text[i + 1]))
                return {};
            const char16_t low = text[++i];
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            appendCodePoint(out, 0x10000 + ((std::uint32_t(c) - 0xD800) << 10) + (low - 0xDC00));
        } else if (isLowSurrogate(c)) {
            return {};
        } else {
            appendCodePoint(out, c);
        }
    }
    return out;
}

std::string WideToUtf8(const char16_t *text)
{
    if (!text)
        return {};
    return Utf16ToUtf8Strict(std::u16string_view(text));
}

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        std::uint32_t cp = 0;
        std::uint32_t min = 0;
        if ((b0 & 0xE0) == 0xC0) {
            length = 2, cp = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            length = 3, cp = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            length = 4, cp = b0 & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // Has to come before the loop, which reads up to length - 1 bytes past i.
        if (i + length > bytes.size())
            return false;
        for (int k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // C0 80 decodes to 0, below the two-byte minimum of 0x80, so it is refused as overlong.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace platform
