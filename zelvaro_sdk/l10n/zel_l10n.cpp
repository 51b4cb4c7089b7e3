/*
 * Maps a requested locale onto a supported one and derives the rest from it: the formatting
 * locale, the catalogue and the layout direction. resolve() is the common gate; what it rejects
 * becomes the first supported locale or, for layout, left to right. applyLocale() records the
 * result in file-level state, which current() and formattingDefault() read, so it must run before
 * they reflect a new language. contentDirection() stands apart and judges a text by its words
 * alone.
 */
#include "zel_l10n.h"

#include "app_localizations.h"
#include "app_localizations_delegate.h"
#include "l10n_tables.h"

#include <QLocale>

#include <map>
#include <memory>

namespace zel {

namespace {

ZelLocale g_current{QStringLiteral("en"), {}, {}};
std::optional<QString> g_formattingDefault;

// Runs after the deprecated-subtag table and adds matches that table lacks: tl to fil, and no and
// nn to nb.
QString resolverAlias(const QString &code)
{
    if (code == u"iw")
        return QStringLiteral("he");
    if (code == u"in")
        return QStringLiteral("id");
    if (code == u"tl")
        return QStringLiteral("fil");
    if (code == u"no" || code == u"nn")
        return QStringLiteral("nb");
    return code;
}

// Characters that fail both range tests, such as digits, spaces and the block from 0x2000 to
// 0x2BFF, are neutral.
bool isLtrStrong(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0x00C0 && c <= 0x00D6) ||
           (c >= 0x00D8 && c <= 0x00F6) || (c >= 0x00F8 && c <= 0x02B8) ||
           (c >= 0x0300 && c <= 0x0590) || (c >= 0x0800 && c <= 0x1FFF) ||
           (c >= 0x2C00 && c <= 0xFB1C) || (c >= 0xFDFE && c <= 0xFE6F) || c >= 0xFEFD;
}

bool isRtl(char16_t c)
{
    return (c >= 0x0591 && c <= 0x07FF) || (c >= 0xFB1D && c <= 0xFDFD) ||
           (c >= 0xFE70 && c <= 0xFEFC);
}

} // namespace

std::optional<ZelLocale> ZelL10n::resolve(const ZelLocale &locale)
{
    const QString language = resolverAlias(locale.normalizedLanguage());
    // Only Chinese is split by script. A given script decides alone; the country counts only
    // without one, so zh-TW gives zh_Hant but zh-Hans-TW gives zh.
    if (language == u"zh") {
        const QString country = locale.normalizedCountry();
        const bool traditional =
            locale.script == u"Hant" ||
            (locale.script.isEmpty() && (country == u"TW" || country == u"HK" || country == u"MO"));
        return fromTag(traditional ? QStringLiteral("zh_Hant") : QStringLiteral("zh"));
    }
    // The country is ignored: de-AT and de-CH both take the first entry for de that has no script.
    for (const ZelLocale &supported : AppLocalizations::supportedLocales())
        if (supported.script.isEmpty() && supported.normalizedLanguage() == language)
            return supported;
    return std::nullopt;
}

ZelLocale ZelL10n::resolveList(const QList<ZelLocale> &locales)
{
    for (const ZelLocale &locale : locales)
        if (auto resolved = resolve(locale))
            return *resolved;
    return AppLocalizations::supportedLocales().first();
}

ZelLocale ZelL10n::resolveList(const QStringList &names)
{
    QList<ZelLocale> locales;
    for (const QString &name : names)
        locales.append(ZelLocale::fromName(name));
    return resolveList(locales);
}

QString ZelL10n::tag(const ZelLocale &locale)
{
    QString out = locale.normalizedLanguage();
    if (!locale.script.isEmpty())
        out += u'_' + locale.script;
    const QString country = locale.normalizedCountry();
    if (!country.isEmpty())
        out += u'_' + country;
    return out;
}

std::optional<ZelLocale> ZelL10n::fromTag(const QString &tagText)
{
    if (tagText.isEmpty())
        return std::nullopt;
    for (const ZelLocale &supported : AppLocalizations::supportedLocales())
        if (tag(supported) == tagText)
            return supported;
    return std::nullopt;
}

void ZelL10n::applyLocale(const ZelLocale &locale)
{
    g_current = resolve(locale).value_or(AppLocalizations::supportedLocales().first());
    // English stays none, which the next line turns into en_US; so does a language QLocale doesn't
    // know.
    g_formattingDefault = tag(g_current) == u"en" ? std::nullopt : intlLocale(g_current);
    QLocale::setDefault(QLocale(g_formattingDefault.value_or(QStringLiteral("en_US"))));
}

ZelLocale ZelL10n::currentLocale()
{
    return g_current;
}

std::optional<QString> ZelL10n::intlLocale(const ZelLocale &locale)
{
    // Keeping only the language would lose the script, so Traditional Chinese is named through its
    // country instead.
    const QString name =
        tag(locale) == u"zh_Hant" ? QStringLiteral("zh_TW") : locale.normalizedLanguage();
    // QLocale falls back to C for a name it can't match, so C here means no formatting data.
    if (QLocale(name).language() == QLocale::C)
        return std::nullopt;
    return name;
}

std::optional<QString> ZelL10n::formattingDefault()
{
    return g_formattingDefault;
}

const AppLocalizations &ZelL10n::of(const ZelLocale &locale)
{
    static std::map<QString, std::unique_ptr<AppLocalizations>> cache;
    const ZelLocale resolved =
        resolve(locale).value_or(AppLocalizations::supportedLocales().first());
    // Keyed by the resolved tag, so requests that resolve alike share one object. Slots are never
    // cleared, so returned references stay valid.
    auto &slot = cache[tag(resolved)];
    if (!slot)
        slot = lookupAppLocalizations(resolved);
    return *slot;
}

const AppLocalizations &ZelL10n::current()
{
    return of(g_current);
}

Qt::LayoutDirection ZelL10n::layoutDirection(const ZelLocale &locale)
{
    const auto resolved = resolve(locale);
    if (!resolved)
        return Qt::LeftToRight;
    const QByteArray wanted = tag(*resolved).toLatin1();
    for (int i = 0; i < l10n::kLocaleCount; ++i)
        if (wanted == l10n::kLocales[i].tag)
            return l10n::kLocales[i].rtl ? Qt::RightToLeft : Qt::LeftToRight;
    return Qt::LeftToRight;
}

std::optional<Qt::LayoutDirection> ZelL10n::contentDirection(QStringView text)
{
    int rtlWords = 0;
    int strongWords = 0;
    bool weakLtr = false;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text.at(i).isSpace())
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !text.at(i).isSpace())
            ++i;
        const QStringView word = text.mid(start, i - start);
        if (word.isEmpty())
            continue;
        bool firstStrongIsRtl = false;
        bool hasLtr = false;
        bool hasDigit = false;
        bool decided = false;
        for (QChar ch : word) {
            const char16_t c = ch.unicode();
            // The first strong character decides: once a left-to-right letter is seen, later
            // right-to-left ones no longer matter.
            if (!decided && isRtl(c)) {
                firstStrongIsRtl = true;
                decided = true;
            } else if (isLtrStrong(c)) {
                hasLtr = true;
                decided = true;
            }
            hasDigit = hasDigit || (c >= u'0' && c <= u'9');
        }
        // Each word lands in one group at most. The link test precedes hasLtr because its Latin
        // letters would otherwise make it a strong word; links and numbers only tip a text that
        // has no strong word.
        if (firstStrongIsRtl) {
            ++rtlWords;
            ++strongWords;
        } else if (word.startsWith(u"http://")) {
            weakLtr = true;
        } else if (hasLtr) {
            ++strongWords;
        } else if (hasDigit) {
            weakLtr = true;
        }
    }
    if (strongWords == 0)
        return weakLtr ? std::optional(Qt::LeftToRight) : std::nullopt;
    // More than 40 percent of the strong words must be right to left: 1 of 2 passes (1 > 0.8), 2
    // of 5 doesn't (2 is not above 2.0).
    return rtlWords > 0.4 * strongWords ? Qt::RightToLeft : Qt::LeftToRight;
}

} // namespace zel
