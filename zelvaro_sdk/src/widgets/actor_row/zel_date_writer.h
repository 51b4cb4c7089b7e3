#pragma once

#include "zel_date_forms.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

namespace zel {

// Writes a date by a locale's pattern with the locale's kept forms, as ICU's
// formatter writes it for the Gregorian calendar: era-less years, months,
// days, weekdays, hours, minutes, seconds, AM/PM and quoted text. A pattern
// with any other field gives nothing, and ICU writes it.
class ZelDateWriter
{
public:
    ZelDateWriter() = delete;

    static std::optional<QString> write(const QString &pattern, const ZelLocaleDateForms &forms,
                                        const QDate &date, const QTime &time);
};

} // namespace zel
