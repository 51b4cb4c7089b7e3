/*
 * Parses locale names and swaps deprecated language and region codes for current ones. fromName()
 * fixes the letter case but stores the codes as named; the replacement happens on each call of
 * normalizedLanguage() or normalizedCountry(), by a lookup in a fixed table. Equality therefore
 * compares the unreplaced codes: iw and he differ until normalized.
 */
#include "zel_locale.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace zel {

namespace {

struct Replacement
{
    const char *from;
    const char *to;
};

// Deprecated language subtags and their preferred values (the language subtag
// registry's table, as locale objects apply it when they report their language).
constexpr Replacement kLanguages[] = {
    {"aam", "aas"}, {"adp", "dz"},  {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bjd", "drl"},
    {"ccq", "rki"}, {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"},
    {"drh", "khk"}, {"drw", "prs"}, {"gav", "dev"}, {"gfx", "vaj"}, {"ggn", "gvr"}, {"gti", "nyc"},
    {"guv", "duz"}, {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"in", "id"},   {"iw", "he"},
    {"jeg", "oyb"}, {"ji", "yi"},   {"jw", "jv"},   {"kgc", "tdf"}, {"kgh", "kml"}, {"koj", "kwv"},
    {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"}, {"kxe", "tvd"}, {"kzj", "dtp"},
    {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"}, {"meg", "cir"}, {"mo", "ro"},   {"mst", "mry"},
    {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"},
    {"oun", "vaj"}, {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"},
    {"pry", "prt"}, {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"},
    {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"},
    {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"}, {"xia", "acn"}, {"xkh", "waw"},
    {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"},
};

constexpr Replacement kRegions[] = {
    {"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"}, {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"},
};

// A linear, case-sensitive lookup that replaces once and returns an unlisted code unchanged. The
// language table is in lower case and the region table in upper case, so codes must come in that
// case, as fromName() writes them.
template <size_t N> QString replace(const Replacement (&table)[N], const QString &code)
{
    const QByteArray key = code.toLatin1();
    for (const Replacement &r : table)
        if (key == r.from)
            return QString::fromLatin1(r.to);
    return code;
}

// True for an empty text, so callers test the length as well; the limit of 128 keeps letters of
// other alphabets out.
bool allLetters(const QString &s)
{
    return std::all_of(s.begin(), s.end(),
                       [](QChar c) { return c.isLetter() && c.unicode() < 128; });
}

bool allDigits(const QString &s)
{
    return std::all_of(s.begin(), s.end(),
                       [](QChar c) { return c.isDigit() && c.unicode() < 128; });
}

} // namespace

QString replaceDeprecatedLanguage(const QString &code)
{
    return replace(kLanguages, code);
}

QString replaceDeprecatedRegion(const QString &code)
{
    return replace(kRegions, code);
}

ZelLocale ZelLocale::fromName(const QString &name)
{
    ZelLocale locale;
    const QStringList parts = name.split(QRegularExpression(QStringLiteral("[-_]")));
    if (parts.isEmpty())
        return locale;
    // An empty name still splits into one empty part, so the language comes out empty.
    locale.language = parts.first().toLower();
    // Position and shape choose the field, and other subtags are skipped. "zh-hant-tw" gives zh,
    // Hant and TW; "es-419" gives country 419. A script after the country is ignored, as in
    // "sr-RS-Latn".
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &p = parts.at(i);
        if (locale.script.isEmpty() && locale.country.isEmpty() && p.size() == 4 && allLetters(p))
            locale.script = p.left(1).toUpper() + p.mid(1).toLower();
        else if (locale.country.isEmpty() &&
                 ((p.size() == 2 && allLetters(p)) || (p.size() == 3 && allDigits(p))))
            locale.country = p.toUpper();
    }
    return locale;
}

QString ZelLocale::normalizedLanguage() const
{
    return replaceDeprecatedLanguage(language);
}

QString ZelLocale::normalizedCountry() const
{
    return replaceDeprecatedRegion(country);
}

} // namespace zel
