/*
 * Writes a date for a skeleton and locale in one of two ways. format() first tries the forms kept
 * by ZelDateForms, which ZelDateWriter turns into text without ICU's formatter. When the forms are
 * unknown or the writer gives no text, entryFor() supplies an ICU formatter, built once per
 * skeleton and locale, and format() then stores the locale's forms and the pattern so that later
 * calls can take the first way.
 */
#include "zel_date_skeletons.h"
#include "zel_date_forms.h"
#include "zel_date_writer.h"

#include <QLocale>

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/numsys.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>
#include <memory>

namespace zel {

namespace {

icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(text.utf16()), int(text.size()));
}

// getBuffer() need not end in a zero, so the length is passed along.
QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

struct Entry
{
    QString pattern;
    std::unique_ptr<icu::SimpleDateFormat> format;
};

using Cache = std::map<std::pair<QString, QString>, Entry>;
Cache &cache()
{
    static auto *c = new Cache;
    return *c;
}

Entry &entryFor(const QString &skeleton, const QString &localeName)
{
    // operator[] adds an empty entry for a new pair, and an unset format marks it as not built
    // yet. References into a std::map stay valid as it grows, so the entry can be returned by
    // reference.
    Entry &entry = cache()[{skeleton, localeName}];
    if (entry.format)
        return entry;
    const icu::Locale locale(localeName.toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    icu::UnicodeString best;
    if (U_SUCCESS(status))
        best = generator->getBestPattern(toIcu(skeleton), status);
    if (U_FAILURE(status) || best.isEmpty()) {
        // ICU calls do nothing when handed a failed status, so it is cleared before the next one.
        // The skeleton itself then serves as the pattern.
        status = U_ZERO_ERROR;
        best = toIcu(skeleton);
    }
    entry.pattern = fromIcu(best);
    entry.format = std::make_unique<icu::SimpleDateFormat>(best, locale, status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        entry.format = std::make_unique<icu::SimpleDateFormat>(best, status);
    }
    // The caller's wall-clock fields are handed over as if they were UTC, so
    // the formatter never applies a zone of its own.
    entry.format->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
    return entry;
}

// Skips the entries before first: eight weekday slots read from 1 give seven names.
QStringList namesOf(const icu::UnicodeString *names, int32_t count, int32_t first)
{
    QStringList out;
    for (int32_t i = first; i < count; ++i)
        out << fromIcu(names[i]);
    return out;
}

// The locale's forms as ICU's formatter writes dates with them.
ZelLocaleDateForms readForms(const QString &localeName)
{
    ZelLocaleDateForms forms;
    const icu::Locale locale(localeName.toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
    std::unique_ptr<icu::NumberingSystem> numbers(
        icu::NumberingSystem::createInstance(locale, status));
    const icu::DateFormatSymbols symbols(locale, status);
    // The status is tested first, because after a failure the pointers may be null. Returning here
    // leaves plain false.
    if (U_FAILURE(status) || qstrcmp(calendar->getType(), "gregorian") != 0 ||
        numbers->isAlgorithmic() || numbers->getRadix() != 10)
        return forms;
    const QString digits = fromIcu(numbers->getDescription());
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A digit outside the BMP takes two UTF-16 units, so a description of 20 units still gives
        // ten entries.
        const qsizetype length = digits.at(i).isHighSurrogate() ? 2 : 1;
        forms.digits << digits.mid(i, length);
        i += length - 1;
    }
    using Symbols = icu::DateFormatSymbols;
    // The order is that of ZelLocaleDateForms::Names, since k indexes months and weekdays.
    const std::array<std::pair<Symbols::DtContextType, Symbols::DtWidthType>, 4> kinds{{
        {Symbols::FORMAT, Symbols::ABBREVIATED},
        {Symbols::FORMAT, Symbols::WIDE},
        {Symbols::STANDALONE, Symbols::ABBREVIATED},
        {Symbols::STANDALONE, Symbols::WIDE},
    }};
    for (size_t k = 0; k < kinds.size(); ++k) {
        int32_t count = 0;
        const icu::UnicodeString *months =
            symbols.getMonths(count, kinds[k].first, kinds[k].second);
        forms.months[k] = namesOf(months, count, 0);
        // Weekdays are counted from 1 (Sunday).
        const icu::UnicodeString *days =
            symbols.getWeekdays(count, kinds[k].first, kinds[k].second);
        forms.weekdays[k] = namesOf(days, count, 1);
    }
    int32_t count = 0;
    const icu::UnicodeString *amPm = symbols.getAmPmStrings(count);
    forms.amPm = namesOf(amPm, count, 0);
    forms.plain = true;
    if (!forms.wellFormed())
        return {};
    return forms;
}

QString currentLocaleName()
{
    return QLocale().name();
}

} // namespace

QString ZelDateSkeletons::format(const QString &skeleton, const QDateTime &localTime)
{
    return format(skeleton, localTime, currentLocaleName());
}

QString ZelDateSkeletons::format(const QString &skeleton, const QDateTime &localTime,
                                 const QString &localeName)
{
    if (!localTime.isValid())
        return {};
    const QDateTime local = localTime.toLocalTime();
    ZelDateForms &kept = ZelDateForms::instance();
    ZelLocaleDateForms forms;
    if (kept.find(localeName, skeleton, &forms)) {
        if (std::optional<QString> text = ZelDateWriter::write(forms.patterns.value(skeleton),
                                                               forms, local.date(), local.time()))
            return *text;
    }
    // 14:30 on the local clock becomes 14:30 UTC here, and the formatter, set to UTC, writes 14:30
    // whatever the zone.
    const QDateTime wall(local.date(), local.time(), Qt::UTC);
    Entry &entry = entryFor(skeleton, localeName);
    icu::UnicodeString out;
    entry.format->format(UDate(wall.toMSecsSinceEpoch()), out);
    // keep() has to come first: keepPattern() ignores a locale that is not known.
    if (!kept.knows(localeName))
        kept.keep(localeName, readForms(localeName));
    kept.keepPattern(localeName, skeleton, entry.pattern);
    return fromIcu(out);
}

// Goes straight to ICU and builds the formatter if needed; the kept forms are neither asked nor
// filled.
QString ZelDateSkeletons::pattern(const QString &skeleton, const QString &localeName)
{
    return entryFor(skeleton, localeName).pattern;
}

int ZelDateSkeletons::cachedCount()
{
    return int(cache().size());
}

} // namespace zel
