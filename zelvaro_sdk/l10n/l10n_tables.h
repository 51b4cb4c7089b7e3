#pragma once

// The raw catalogue tables that l10n_gen writes from the data folder.

#include <cstdint>

namespace zel::l10n {

enum class KeyKind : std::uint8_t { Plain, Valued, Counted, Choice };

struct RawKey
{
    const char *name;
    KeyKind kind;
    std::uint8_t paramCount;
    std::int8_t selector; // the count or choice parameter, -1 for none
    std::uint8_t intMask; // bit n set: parameter n is an integer
};

// One text of a locale: tag 0 is a whole text, 1..6 the plural forms zero,
// one, two, few, many and other, 16 + n the select case kCaseNames[n].
struct RawVariant
{
    std::uint16_t key;
    std::uint8_t tag;
    std::uint32_t offset; // into the locale's blob, NUL-terminated UTF-8
};

// The kinds of finding the generator counts for an incomplete locale (a
// complete one has none: any finding stops the build).
enum class FindingKind : std::uint8_t { Inherited, English, FormSet, SameText, Lint };
constexpr int kFindingKindCount = 5;

// The counts whose plural category the tables hold for each locale.
constexpr int kSmallCounts = 1024;

struct RawLocale
{
    const char *tag;
    const char *canonical;
    int parent; // index of the locale it falls back to first, -1 for English
    bool rtl;
    bool complete;
    const RawVariant *variants;
    int variantCount;
    const char *blob;
    std::uint16_t findings[kFindingKindCount]; // by FindingKind
    // The plural category of each count below kSmallCounts, a digit each
    // ('0' zero, '1' one, '2' two, '3' few, '4' many, '5' other).
    const char *smallCounts;
};

struct RawAlias
{
    const char *name;
    std::uint16_t key;
};

extern const RawKey kKeys[];
extern const int kKeyCount;
extern const RawAlias kAliases[];
extern const int kAliasCount;
extern const char *const kCaseNames[];
extern const int kCaseNameCount;
extern const RawLocale kLocales[];
extern const int kLocaleCount;

} // namespace zel::l10n
