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
    // A wall time that occurs twice (the hour repeated when daylight-saving
    // time ends) takes the preferred offset from UTC when it is one of its
    // two readings; otherwise Qt's choice, the later one.
    static QDateTime local(QDate date, QTime time, std::optional<int> preferredOffset = {});
    // Whole seconds since the Unix epoch of a text, or none.
    static std::optional<qint64> seconds(const QString &text);

    // The event's server fields in their order: "startDate", "endDate" (the
    // start's seconds when the end text is empty or not a date) and
    // "scheduleMeeting". None when the start is not a date.
    static std::optional<Json> fields(const QString &start, const QString &end, bool meeting);
    // The same from seconds already resolved (the end falls back to the start).
    static std::optional<Json> fields(std::optional<qint64> start, std::optional<qint64> end,
                                      bool meeting);
};

// What a date field of the editor stands for while it shows the text made
// for it: the exact instant (seconds within the minute and the reading of a
// repeated wall time included), which the minute text alone cannot carry.
struct EditorDateValue
{
    QString text;
    QDateTime value;

    // The seconds of the field: the kept instant while the text is the one
    // made for it, otherwise the text read anew.
    static std::optional<qint64> secondsOf(const QString &text,
                                           const std::optional<EditorDateValue> &kept);
    // The value a picker opens with, on the same terms.
    static std::optional<QDateTime> valueOf(const QString &text,
                                            const std::optional<EditorDateValue> &kept);
};

} // namespace zel
