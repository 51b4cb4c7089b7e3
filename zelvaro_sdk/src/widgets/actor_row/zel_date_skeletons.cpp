#include "zel_date_skeletons.h"
#include "zel_date_texts.h"

#include <QLocale>

#include <unicode/dtptngen.h>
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
    const QDateTime wall(local.date(), local.time(), Qt::UTC);
    ZelDateTexts &texts = ZelDateTexts::instance();
    const QString key = ZelDateTexts::key(localeName, skeleton, wall.toMSecsSinceEpoch());
    if (std::optional<QString> kept = texts.find(key))
        return *kept;
    Entry &entry = entryFor(skeleton, localeName);
    icu::UnicodeString out;
    entry.format->format(UDate(wall.toMSecsSinceEpoch()), out);
    QString text = fromIcu(out);
    texts.insert(key, text);
    return text;
}

QString ZelDateSkeletons::pattern(const QString &skeleton, const QString &localeName)
{
    return entryFor(skeleton, localeName).pattern;
}

int ZelDateSkeletons::cachedCount()
{
    return int(cache().size());
}

} // namespace zel
