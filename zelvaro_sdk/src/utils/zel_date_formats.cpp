/*
 * Builds each date format on first request and keeps it in a map keyed by pattern and locale name.
 */
#include "utils/zel_date_formats.h"

#include <map>
#include <memory>

namespace zel {

namespace {
using Cache = std::map<std::pair<QString, QString>, std::unique_ptr<ZelDateFormat>>;
Cache &cache()
{
    static auto *c = new Cache;
    return *c;
}
} // namespace

const ZelDateFormat &ZelDateFormats::of(const QString &pattern)
{
    // This is the current default locale, so changing the default selects another entry.
    const QLocale locale;
    auto &slot = cache()[{pattern, locale.name()}];
    if (!slot)
        slot = std::make_unique<ZelDateFormat>(pattern, locale);
    return *slot;
}

int ZelDateFormats::cachedCount()
{
    return int(cache().size());
}

} // namespace zel
