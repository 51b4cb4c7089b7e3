#pragma once

#include <QDateTime>
#include <QString>

namespace zel {

// Dates in the locale's own form for a skeleton ("Hm", "E", "MMMd", "yMd",
// "MMMEd", "yMMMEd"): the locale's best pattern for the skeleton, one
// formatter per skeleton and locale for the life of the process. The locale's
// patterns and names are kept for the next runs (ZelDateForms), which write
// their dates without building ICU's formatter.
class ZelDateSkeletons
{
public:
    ZelDateSkeletons() = delete;

    // The wall-clock fields of a local date-time in the current formatting locale.
    static QString format(const QString &skeleton, const QDateTime &localTime);
    // The same in a named locale ("en_US", "de_DE").
    static QString format(const QString &skeleton, const QDateTime &localTime,
                          const QString &localeName);
    // The locale's pattern for the skeleton ("HH:mm" for "Hm" in English).
    static QString pattern(const QString &skeleton, const QString &localeName);
    static int cachedCount();
};

} // namespace zel
