#pragma once

#include "zel_locale.h"

#include <memory>
#include <stdexcept>

namespace zel {

class AppLocalizations;

// Raised by the lookup for a locale whose language has no catalogue.
class UnsupportedLocaleError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A new catalogue object of the class for the locale: zh with the script Hant
// gives AppLocalizationsZhHant, otherwise the class of the normalised language
// code; country and other scripts are ignored. Throws UnsupportedLocaleError for
// a language without a catalogue.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const ZelLocale &locale);

// How a localization scope obtains the catalogue of its locale.
class AppLocalizationsDelegate
{
public:
    // The one instance, AppLocalizations.delegate.
    static const AppLocalizationsDelegate &instance();

    // True when the normalised language code has a catalogue; the resolver's
    // extra aliases (tl, no, nn), the script and the country play no part.
    bool isSupported(const ZelLocale &locale) const;
    // The catalogue of the locale, ready at once; null (with the reason logged)
    // for an unsupported locale.
    std::unique_ptr<AppLocalizations> load(const ZelLocale &locale) const;
    // A catalogue never changes while the process runs.
    bool shouldReload(const AppLocalizationsDelegate &) const { return false; }

private:
    AppLocalizationsDelegate() = default;
};

} // namespace zel
