#pragma once

// The catalogue as the generator reads it from the data folder: the locale list,
// the key schema of the English file and every locale's messages.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace l10ngen {

enum class KeyKind { Plain, Valued, Counted, Choice };

struct Param
{
    std::string name;
    bool isInt = false;
};

struct KeySchema
{
    std::string name;
    KeyKind kind = KeyKind::Plain;
    std::vector<Param> params;
    int selector = -1; // the count (Counted) or the choice (Choice) parameter
};

// One text of a message: the whole text of a plain or valued key, one plural
// form (zero, one, two, few, many, other) or one select case.
struct Variant
{
    std::string tag; // "" for a single text, a plural category or a case name
    std::string text;
};

struct Message
{
    std::vector<Variant> variants;
};

struct LocaleInfo
{
    std::string tag;
    std::string canonical;
    std::string parent; // "" falls back to English
    bool rtl = false;
};

// The kinds of problem the translation checks find. A complete locale fails the
// build on any of them; an incomplete one only has them counted.
enum class FindingKind {
    Inherited, // zh_Hant defines a key it takes from zh
    English,   // a text equal to the English one, not on the allow-list
    FormSet,   // plural forms other than the stated set
    SameText,  // a same-text key that differs from its key, or a zh_Hant text equal to zh
    Lint, // direction marks, ellipsis, line breaks, blanks, product name, French blanks, length
};
constexpr int kFindingKindCount = 5;

// The counts whose plural category the tables hold for each locale.
constexpr int kSmallCounts = 1024;

struct LocaleData
{
    LocaleInfo info;
    bool complete = false;
    std::map<std::string, Message> messages; // by key name
    std::array<int, kFindingKindCount> findings{};
};

struct Catalogue
{
    std::vector<KeySchema> keys; // sorted by name
    std::map<std::string, std::string> aliases;
    std::vector<LocaleData> locales; // in the supported order, English first
    std::vector<std::string> caseNames;

    int keyIndex(const std::string &name) const;
};

// The six plural categories in their fixed order.
const std::vector<std::string> &pluralCategories();

// The canonical form of a locale name: up to four characters stay as they are;
// otherwise "-" or "_" at the third or fourth position becomes "_" and a rest of
// at most three characters is upper-cased.
std::string canonicalLocaleName(const std::string &name);

} // namespace l10ngen
