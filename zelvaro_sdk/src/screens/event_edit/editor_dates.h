#pragma once

#include "models/json_read.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace zel {

// The one date format of the event editor, "dd.MM.yyyy HH:mm", read and written
// in the local time zone. A wall time that the zone skips (the hour lost when
// daylight-saving time begins) never becomes an invalid date-time: it moves
// forward by the length of the gap, so 02:30 on such a day is 03:30.
class EditorDates
{
public:
    EditorDates() = delete;

    static constexpr const char *kPattern = "dd.MM.yyyy HH:mm";

    static QString format(const QDateTime &time);
    // None for a text that is not a date in the format.
    static std::optional<QDateTime> parse(const QString &text);
    // The local date-time of a wall date and time, moved past a skipped hour.
    static QDateTime local(QDate date, QTime time);
    // Whole seconds since the Unix epoch of a text, or none.
    static std::optional<qint64> seconds(const QString &text);

    // The event's server fields in their order: "startDate", "endDate" (the
    // start's seconds when the end text is empty or not a date) and
    // "scheduleMeeting". None when the start is not a date.
    static std::optional<Json> fields(const QString &start, const QString &end, bool meeting);
};

} // namespace zel
