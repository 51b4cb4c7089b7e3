/*
 * Converts between the editor's date text, local date-times and Unix seconds. local() settles wall
 * times that a zone skips or repeats; parse() ends in it, seconds() builds on parse(), and
 * fields() turns seconds into JSON. EditorDateValue stands in front of that chain: it returns the
 * kept instant while the text matches and parses otherwise.
 */
#include "editor_dates.h"

#include <QLocale>
#include <QTimeZone>

namespace zel {

QString EditorDates::format(const QDateTime &time)
{
    return QLocale().toString(time.toLocalTime(), QString::fromLatin1(kPattern));
}

QDateTime EditorDates::local(QDate date, QTime time, std::optional<int> preferredOffset)
{
    QDateTime value(date, time);
    if (value.isValid() && preferredOffset && value.offsetFromUtc() != *preferredOffset) {
        const QDateTime wallAsUtc(date, time, QTimeZone::utc());
        // Reads the wall time with the preferred offset: 02:30 at 7200 seconds becomes 00:30 UTC.
        // If that instant does not show the same wall time at that offset, the first reading
        // stands.
        const QDateTime other =
            QDateTime::fromSecsSinceEpoch(wallAsUtc.toSecsSinceEpoch() - *preferredOffset);
        // Only a reading of the same wall time: the other side of a repeated hour.
        if (other.date() == date && other.time() == time &&
            other.offsetFromUtc() == *preferredOffset)
            return other;
    }
    if (value.isValid() || !date.isValid() || !time.isValid())
        return value;
    // Inside a gap: read the wall time with the offset in force before the
    // gap, which lands the same distance after its end.
    const QDateTime wallAsUtc(date, time, QTimeZone::utc());
    // With 3600 in force a day earlier, 02:30 becomes 01:30 UTC, which shows as 03:30 once the
    // zone is at 7200.
    const int before = QDateTime(date.addDays(-1), time).offsetFromUtc();
    return QDateTime::fromSecsSinceEpoch(wallAsUtc.toSecsSinceEpoch() - before);
}

std::optional<QDateTime> EditorDates::parse(const QString &text)
{
    const QString pattern = QString::fromLatin1(kPattern);
    const int blank = pattern.indexOf(QLatin1Char(' '));
    const QStringList parts = text.split(QLatin1Char(' '));
    // Exactly one blank is accepted: split() keeps empty parts, so two blanks in a row give three
    // parts and no date.
    if (parts.size() != 2)
        return std::nullopt;
    const QLocale locale;
    const QDate date = locale.toDate(parts[0], pattern.left(blank));
    const QTime time = locale.toTime(parts[1], pattern.mid(blank + 1));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime value = local(date, time);
    if (!value.isValid())
        return std::nullopt;
    return value;
}

std::optional<qint64> EditorDates::seconds(const QString &text)
{
    const std::optional<QDateTime> value = parse(text);
    if (!value)
        return std::nullopt;
    // The format has no seconds, so the division drops nothing.
    return value->toMSecsSinceEpoch() / 1000;
}

std::optional<Json> EditorDates::fields(const QString &start, const QString &end, bool meeting)
{
    return fields(seconds(start), seconds(end), meeting);
}

std::optional<Json> EditorDates::fields(std::optional<qint64> from, std::optional<qint64> end,
                                        bool meeting)
{
    if (!from)
        return std::nullopt;
    const qint64 to = end.value_or(*from);
    Json json = Json::object();
    json["startDate"] = *from;
    json["endDate"] = to;
    json["scheduleMeeting"] = meeting;
    return json;
}

std::optional<qint64> EditorDateValue::secondsOf(const QString &text,
                                                 const std::optional<EditorDateValue> &kept)
{
    // An event at 10:00:37 shows as 10:00; while that text stands, the 37 seconds are returned
    // too.
    if (kept && kept->value.isValid() && kept->text == text)
        return kept->value.toSecsSinceEpoch();
    return EditorDates::seconds(text);
}

std::optional<QDateTime> EditorDateValue::valueOf(const QString &text,
                                                  const std::optional<EditorDateValue> &kept)
{
    if (kept && kept->value.isValid() && kept->text == text)
        return kept->value;
    return EditorDates::parse(text);
}

} // namespace zel
