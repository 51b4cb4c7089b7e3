/*
 * Maps a locale to a new catalogue object. The normalised language code is looked up in one table
 * of factories, which serves both isSupported and the lookup, so the two agree on what is
 * supported. Chinese in the traditional script is picked before the table is asked. The lookup
 * throws for an unknown language, and load turns that into a logged warning and null. The list of
 * supported locales comes from the l10n tables instead.
 */
#include "app_localizations_delegate.h"

#include "app_localizations.h"
#include "l10n_tables.h"

#include <QDebug>

namespace zel {

namespace {

// The class of each plain language code; the traditional script is handled apart.
template <typename T> std::unique_ptr<AppLocalizations> make()
{
    // Each instance has the same signature and returns the base type, so the table can hold plain
    // function pointers.
    return std::make_unique<T>();
}

using Factory = std::unique_ptr<AppLocalizations> (*)();

// One row of the table: a language code and the function that makes its catalogue. Nothing is
// constructed until create is called.
struct ClassEntry
{
    const char *code;
    Factory create;
};

// A row must use the normalised form of the code, since that is what both callers pass in. A
// language without a row is unsupported even if the l10n tables list it.
const ClassEntry kClasses[] = {
    {"ar", make<AppLocalizationsAr>},   {"az", make<AppLocalizationsAz>},
    {"bg", make<AppLocalizationsBg>},   {"bn", make<AppLocalizationsBn>},
    {"ca", make<AppLocalizationsCa>},   {"cs", make<AppLocalizationsCs>},
    {"da", make<AppLocalizationsDa>},   {"de", make<AppLocalizationsDe>},
    {"el", make<AppLocalizationsEl>},   {"en", make<AppLocalizationsEn>},
    {"es", make<AppLocalizationsEs>},   {"et", make<AppLocalizationsEt>},
    {"fa", make<AppLocalizationsFa>},   {"fi", make<AppLocalizationsFi>},
    {"fil", make<AppLocalizationsFil>}, {"fr", make<AppLocalizationsFr>},
    {"gu", make<AppLocalizationsGu>},   {"he", make<AppLocalizationsHe>},
    {"hi", make<AppLocalizationsHi>},   {"hr", make<AppLocalizationsHr>},
    {"hu", make<AppLocalizationsHu>},   {"id", make<AppLocalizationsId>},
    {"it", make<AppLocalizationsIt>},   {"ja", make<AppLocalizationsJa>},
    {"ka", make<AppLocalizationsKa>},   {"kk", make<AppLocalizationsKk>},
    {"kn", make<AppLocalizationsKn>},   {"ko", make<AppLocalizationsKo>},
    {"lt", make<AppLocalizationsLt>},   {"lv", make<AppLocalizationsLv>},
    {"ml", make<AppLocalizationsMl>},   {"mr", make<AppLocalizationsMr>},
    {"ms", make<AppLocalizationsMs>},   {"nb", make<AppLocalizationsNb>},
    {"nl", make<AppLocalizationsNl>},   {"pa", make<AppLocalizationsPa>},
    {"pl", make<AppLocalizationsPl>},   {"pt", make<AppLocalizationsPt>},
    {"ro", make<AppLocalizationsRo>},   {"sk", make<AppLocalizationsSk>},
    {"sl", make<AppLocalizationsSl>},   {"sv", make<AppLocalizationsSv>},
    {"ta", make<AppLocalizationsTa>},   {"te", make<AppLocalizationsTe>},
    {"th", make<AppLocalizationsTh>},   {"tr", make<AppLocalizationsTr>},
    {"uk", make<AppLocalizationsUk>},   {"ur", make<AppLocalizationsUr>},
    {"uz", make<AppLocalizationsUz>},   {"vi", make<AppLocalizationsVi>},
    {"zh", make<AppLocalizationsZh>},
};

// Exact, case-sensitive search through the rows; null when no row fits. The pointer refers to the
// static table, so callers never free it.
const ClassEntry *classFor(const QString &code)
{
    const QByteArray wanted = code.toLatin1();
    for (const ClassEntry &entry : kClasses)
        if (wanted == entry.code)
            return &entry;
    return nullptr;
}

} // namespace

const QList<ZelLocale> &AppLocalizations::supportedLocales()
{
    // Built once, on the first call, in the order of kLocales; later calls return the same list.
    static const QList<ZelLocale> locales = [] {
        QList<ZelLocale> out;
        for (int i = 0; i < l10n::kLocaleCount; ++i)
            out.append(ZelLocale::fromName(QString::fromLatin1(l10n::kLocales[i].tag)));
        return out;
    }();
    return locales;
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const ZelLocale &locale)
{
    const QString code = locale.normalizedLanguage();
    // This has to come before the table, whose zh row would otherwise take the locale too. Chinese
    // with another script or none falls through to that row.
    if (code == u"zh" && locale.script == u"Hant")
        return std::make_unique<AppLocalizationsZhHant>();
    if (const ClassEntry *entry = classFor(code))
        return entry->create();
    // The message names the language as given, not its normalised code, so the log shows what was
    // asked for. Language xx with script Latn and country YY reads xx_Latn_YY; empty parts leave
    // no underscore.
    QString name = locale.language;
    if (!locale.script.isEmpty())
        name += u'_' + locale.script;
    if (!locale.country.isEmpty())
        name += u'_' + locale.country;
    throw UnsupportedLocaleError("AppLocalizations.delegate failed to load unsupported locale \"" +
                                 name.toStdString() + "\"");
}

const AppLocalizationsDelegate &AppLocalizationsDelegate::instance()
{
    static const AppLocalizationsDelegate delegate;
    return delegate;
}

bool AppLocalizationsDelegate::isSupported(const ZelLocale &locale) const
{
    return classFor(locale.normalizedLanguage()) != nullptr;
}

std::unique_ptr<AppLocalizations> AppLocalizationsDelegate::load(const ZelLocale &locale) const
{
    try {
        // Only the unsupported locale is handled here; another exception, such as a failed
        // allocation, passes on to the caller. Callers have to test the result for null unless
        // isSupported was true.
        return lookupAppLocalizations(locale);
    } catch (const UnsupportedLocaleError &e) {
        qWarning().noquote() << e.what();
        return nullptr;
    }
}

} // namespace zel
