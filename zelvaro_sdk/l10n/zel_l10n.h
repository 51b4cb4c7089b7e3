#pragma once

#include "zel_locale.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace zel {

class AppLocalizations;

// Decides which supported language the client shows, keeps the language in
// force for code without a view, applies it to number and date formatting and
// hands out the catalogue of any supported language. UI thread only.
class ZelL10n
{
public:
    ZelL10n() = delete;

    // The supported locale the client shows for a locale; none when unsupported.
    static std::optional<ZelLocale> resolve(const ZelLocale &locale);
    // The first of an ordered list that resolves; English when none does.
    static ZelLocale resolveList(const QList<ZelLocale> &locales);
    // The same for locale names as the system reports them ("de-AT", "zh-Hant-TW").
    static ZelLocale resolveList(const QStringList &names);

    // Language, script and country joined by "_" ("en", "zh_Hant", "pt_BR").
    static QString tag(const ZelLocale &locale);
    // The supported locale whose tag equals the text; none for a null or unknown tag.
    static std::optional<ZelLocale> fromTag(const QString &tag);

    // Makes the locale (resolved, else English) the one in force and sets the
    // formatting default to match.
    static void applyLocale(const ZelLocale &locale);
    static ZelLocale currentLocale();
    // The formatting locale name of a supported locale ("zh_TW" for zh_Hant).
    static std::optional<QString> intlLocale(const ZelLocale &locale);
    // The formatting default that applyLocale set; none means "en_US".
    static std::optional<QString> formattingDefault();

    // The catalogue of the language that resolve gives (English when none), one
    // object per language for the life of the process.
    static const AppLocalizations &of(const ZelLocale &locale);
    static const AppLocalizations &current();

    // Right to left for Arabic, Persian, Hebrew and Urdu.
    static Qt::LayoutDirection layoutDirection(const ZelLocale &locale);
    // The word-count estimate of a text's direction; none when undecided.
    static std::optional<Qt::LayoutDirection> contentDirection(QStringView text);
};

} // namespace zel
