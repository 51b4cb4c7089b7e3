/*
 * Holds the fixed list of call translation languages and picks each one's localized name by its
 * code.
 */
#include "screens/meeting/controls/translate_language.h"

#include "app_localizations.h"

namespace zel {

const QList<TranslateLanguage> &translateLanguages()
{
    // Built once, on the first call, so the reference handed out stays valid for later callers.
    static const QList<TranslateLanguage> languages = {
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("de"), QStringLiteral("German")},
        {QStringLiteral("es"), QStringLiteral("Spanish")},
        {QStringLiteral("uk"), QStringLiteral("Ukrainian")},
    };
    return languages;
}

QString translateLanguageName(const AppLocalizations &t, const TranslateLanguage &language)
{
    if (language.code == QLatin1String("en"))
        return t.meetingLanguageEnglish();
    if (language.code == QLatin1String("de"))
        return t.meetingLanguageGerman();
    if (language.code == QLatin1String("es"))
        return t.meetingLanguageSpanish();
    if (language.code == QLatin1String("uk"))
        return t.meetingLanguageUkrainian();
    // A listed code without a test above, such as an added "fr", would show its English name in
    // whatever locale.
    return language.englishName;
}

} // namespace zel
