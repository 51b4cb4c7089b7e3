#pragma once

#include <QMetaType>
#include <QString>

namespace zel {

// A locale as the client reasons about it: a language code, an optional
// script code and an optional country code, kept as given.
struct ZelLocale
{
    QString language;
    QString script;
    QString country;

    // Reads "zh-Hant-TW", "pt_BR" or "en": the first subtag is the language,
    // a four-letter subtag the script, a two-letter or three-digit one the country.
    static ZelLocale fromName(const QString &name);

    // The language code after the table of deprecated language subtags (iw -> he).
    QString normalizedLanguage() const;
    // The country code after the table of deprecated region subtags (DD -> DE).
    QString normalizedCountry() const;

    friend bool operator==(const ZelLocale &, const ZelLocale &) = default;
};

// The replacement of a deprecated language subtag, or the code itself.
QString replaceDeprecatedLanguage(const QString &code);
// The replacement of a deprecated region subtag, or the code itself.
QString replaceDeprecatedRegion(const QString &code);

} // namespace zel

Q_DECLARE_METATYPE(zel::ZelLocale)
