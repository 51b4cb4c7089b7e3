/*
 * Turns a date and a time into text by walking a pattern once from left to right and appending to
 * one string. Quoted text and characters other than ASCII letters are copied, while a run of one
 * repeated letter goes to field, which picks the value and has digitsOf or nameOf write it. The
 * first run that field cannot write ends the walk, so a caller gets the complete text or nothing.
 * No state is kept between calls: digits, names and markers come from the forms passed in.
 */
#include "zel_date_writer.h"

namespace zel {

namespace {
// A number in the locale's digits, at least width of them.
QString digitsOf(qint64 value, int width, const QStringList &digits)
{
    // Padding is done in ASCII, before the digits are swapped: 7 at width 2 becomes 07, then both
    // characters are replaced. A longer number is not cut, so 2024 at width 1 keeps four digits.
    QString ascii = QString::number(value);
    if (ascii.size() < width)
        ascii.prepend(QString(width - ascii.size(), u'0'));
    QString out;
    for (QChar c : std::as_const(ascii))
        out += c.isDigit() ? digits.at(c.digitValue()) : QString(c);
    return out;
}

// The name for a count of pattern letters: 3 abbreviated, 4 wide; narrow and
// short forms are not kept.
std::optional<QString> nameOf(const std::array<QStringList, 4> &names, int index, int count,
                              bool alone)
{
    if (count == 3)
        return names[alone ? ZelLocaleDateForms::AbbreviatedAlone : ZelLocaleDateForms::Abbreviated]
            .at(index);
    if (count == 4)
        return names[alone ? ZelLocaleDateForms::WideAlone : ZelLocaleDateForms::Wide].at(index);
    return std::nullopt;
}

std::optional<QString> field(QChar letter, int count, const ZelLocaleDateForms &forms,
                             const QDate &date, const QTime &time)
{
    const QStringList &digits = forms.digits;
    switch (letter.unicode()) {
    case u'y':
        // Two letters keep the last two digits, so 2005 gives 05; any other count is a minimum
        // width.
        if (count == 2)
            return digitsOf(date.year() % 100, 2, digits);
        return digitsOf(date.year(), count, digits);
    case u'M':
    case u'L':
        if (count <= 2)
            return digitsOf(date.month(), count, digits);
        return nameOf(forms.months, date.month() - 1, count, letter == u'L');
    case u'd':
        if (count > 2)
            return std::nullopt;
        return digitsOf(date.day(), count, digits);
    // Qt counts Monday as 1 and Sunday as 7; the remainder moves Sunday to 0, so the names start
    // with Sunday.
    case u'E':
        // E, EE and EEE are all abbreviated.
        return nameOf(forms.weekdays, date.dayOfWeek() % 7, count < 3 ? 3 : count, false);
    case u'c':
        if (count < 3)
            return std::nullopt; // the day's number in the locale's week
        return nameOf(forms.weekdays, date.dayOfWeek() % 7, count, true);
    case u'H':
        return count > 2 ? std::nullopt : std::optional(digitsOf(time.hour(), count, digits));
    case u'k':
        return count > 2
                   ? std::nullopt
                   : std::optional(digitsOf(time.hour() == 0 ? 24 : time.hour(), count, digits));
    // Hours 0 and 12 both leave 0 and are written as 12; hour 13 gives 1.
    case u'h': {
        const int hour = time.hour() % 12;
        return count > 2 ? std::nullopt
                         : std::optional(digitsOf(hour == 0 ? 12 : hour, count, digits));
    }
    case u'K':
        return count > 2 ? std::nullopt : std::optional(digitsOf(time.hour() % 12, count, digits));
    case u'm':
        return count > 2 ? std::nullopt : std::optional(digitsOf(time.minute(), count, digits));
    case u's':
        return count > 2 ? std::nullopt : std::optional(digitsOf(time.second(), count, digits));
    case u'a':
        // a, aa and aaa: the abbreviated markers.
        return count > 3 ? std::nullopt : std::optional(forms.amPm.at(time.hour() < 12 ? 0 : 1));
    default:
        return std::nullopt;
    }
}
} // namespace

std::optional<QString> ZelDateWriter::write(const QString &pattern, const ZelLocaleDateForms &forms,
                                            const QDate &date, const QTime &time)
{
    // The forms are checked before their lists are indexed. Years before 1 are negative in QDate
    // and would be padded wrongly: -5 at width 4 would read 00-5.
    if (!forms.plain || !forms.wellFormed() || !date.isValid() || !time.isValid() ||
        date.year() < 1)
        return std::nullopt;
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            // '' is a quote; 'text' is text, with '' inside for a quote.
            if (i + 1 < pattern.size() && pattern.at(i + 1) == u'\'') {
                out += u'\'';
                i += 2;
                continue;
            }
            // Ends on the closing quote, which the increment after the loop steps over. An
            // unclosed quote takes the rest of the pattern as text.
            for (++i; i < pattern.size(); ++i) {
                if (pattern.at(i) == u'\'') {
                    if (i + 1 < pattern.size() && pattern.at(i + 1) == u'\'') {
                        out += u'\'';
                        ++i;
                        continue;
                    }
                    break;
                }
                out += pattern.at(i);
            }
            ++i;
            continue;
        }
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            qsizetype end = i;
            // The run's length is the field's count: MMMM reaches field once, as M with 4.
            while (end < pattern.size() && pattern.at(end) == c)
                ++end;
            const std::optional<QString> text = field(c, int(end - i), forms, date, time);
            if (!text)
                return std::nullopt;
            out += *text;
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace zel
