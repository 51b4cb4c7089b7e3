#pragma once

#include <QList>
#include <QString>

namespace zel {

class AppLocalizations;

// A language the call can be translated into: its code and English name.
struct TranslateLanguage
{
    QString code;
    QString englishName;
};

// The languages the more menu offers, in the order it lists them.
const QList<TranslateLanguage> &translateLanguages();

// The localized name of a known language, else its English name.
QString translateLanguageName(const AppLocalizations &t, const TranslateLanguage &language);

} // namespace zel
