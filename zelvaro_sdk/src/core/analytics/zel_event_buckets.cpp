// Shaping of parameter values: clipping and the bucket tables.
#include "core/analytics/zel_events.h"

#include <algorithm>

namespace zel {

namespace {

// The label of the first bound the value does not reach; past the last bound
// the last label. labels has one entry more than bounds.
template <size_t N>
QString threshold(qint64 value, const qint64 (&bounds)[N], const QLatin1String (&labels)[N + 1])
{
    // Bounds must ascend. The comparison is strict, so a value equal to a bound belongs to the
    // next label: with 200 and 500 as the first bounds, 199 gets the first label and 200 the
    // second. Negative values land in the first label.
    for (size_t i = 0; i < N; ++i) {
        if (value < bounds[i])
            return labels[i];
    }
    return labels[N];
}

// Small counts below the first bound travel as themselves.
QString countOrLabel(qint64 value, qint64 firstBound, const QString &label)
{
    // Negative counts are sent as 0. firstBound has to agree with the lower end of the label the
    // caller picked, or values would be missing between the two.
    if (value < firstBound)
        return QString::number(std::max<qint64>(value, 0));
    return label;
}

} // namespace

QString ZelEvents::clip(const QString &text)
{
    // Counted in UTF-16 units, as QString does, not in visible characters.
    constexpr qsizetype limit = 100;
    if (text.size() <= limit)
        return text;
    // Never leave half of a surrogate pair at the end.
    const qsizetype cut = text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
    // If unit 100 opens a surrogate pair, the text is cut to 99 units; otherwise to exactly 100.
    return text.left(cut);
}

QString ZelEvents::durationBucket(qint64 ms)
{
    // The template takes N from this array and requires N + 1 labels, so adding a bound without a
    // label does not compile. 3000 ms yields "3000-10000".
    static const qint64 bounds[] = {200, 500, 1000, 3000, 10000, 30000};
    static const QLatin1String labels[] = {
        QLatin1String("0-200"),     QLatin1String("200-500"),    QLatin1String("500-1000"),
        QLatin1String("1000-3000"), QLatin1String("3000-10000"), QLatin1String("10000-30000"),
        QLatin1String("30000+")};
    return threshold(ms, bounds, labels);
}

QString ZelEvents::renderTimeBucket(qint64 ms)
{
    // Finer steps at the low end than durationBucket: 60 ms and 150 ms get different labels here
    // but share "0-200" there.
    static const qint64 bounds[] = {50, 100, 200, 500, 1000, 2000, 4000};
    static const QLatin1String labels[] = {QLatin1String("0-50"),      QLatin1String("50-100"),
                                           QLatin1String("100-200"),   QLatin1String("200-500"),
                                           QLatin1String("500-1000"),  QLatin1String("1000-2000"),
                                           QLatin1String("2000-4000"), QLatin1String("4000+")};
    return threshold(ms, bounds, labels);
}

QString ZelEvents::callLengthBucket(qint64 seconds)
{
    // Bounds are in seconds although the later labels speak of minutes: 300 s is the first value
    // in "5-15m", and 3600 s the first in "60m+".
    static const qint64 bounds[] = {10, 30, 60, 300, 900, 3600};
    static const QLatin1String labels[] = {QLatin1String("0-10s"),  QLatin1String("10-30s"),
                                           QLatin1String("30-60s"), QLatin1String("1-5m"),
                                           QLatin1String("5-15m"),  QLatin1String("15-60m"),
                                           QLatin1String("60m+")};
    return threshold(seconds, bounds, labels);
}

QString ZelEvents::messageLengthBucket(qint64 chars)
{
    static const qint64 bounds[] = {20, 100, 500};
    static const QLatin1String labels[] = {QLatin1String("0-20"), QLatin1String("20-100"),
                                           QLatin1String("100-500"), QLatin1String("500+")};
    return threshold(chars, bounds, labels);
}

QString ZelEvents::promptLengthBucket(qint64 chars)
{
    static const qint64 bounds[] = {50, 200};
    static const QLatin1String labels[] = {QLatin1String("<50"), QLatin1String("50-200"),
                                           QLatin1String("200+")};
    return threshold(chars, bounds, labels);
}

QString ZelEvents::messageFilesBucket(qint64 files)
{
    // Bounds 1 and 2 single out the exact counts: 0 gives "0", 1 gives "1", 2 and above give "2+".
    static const qint64 bounds[] = {1, 2};
    static const QLatin1String labels[] = {QLatin1String("0"), QLatin1String("1"),
                                           QLatin1String("2+")};
    return threshold(files, bounds, labels);
}

QString ZelEvents::uploadFilesBucket(qint64 files)
{
    // The range label is chosen before countOrLabel decides whether it is needed: 1 stays "1", 5
    // becomes "2-5", 6 becomes "6+".
    return countOrLabel(files, 2, files < 6 ? QStringLiteral("2-5") : QStringLiteral("6+"));
}

QString ZelEvents::frozenFramesBucket(qint64 frames)
{
    // Shares the table for message files, so a change to those labels also changes this one.
    return messageFilesBucket(frames);
}

QString ZelEvents::sampleFramesBucket(qint64 frames)
{
    // The lower limit of 30 in the first label is not checked here; a smaller sample gets "30-100"
    // too, so callers have to leave such samples out.
    static const qint64 bounds[] = {100, 300, 1000};
    static const QLatin1String labels[] = {QLatin1String("30-100"), QLatin1String("100-300"),
                                           QLatin1String("300-1000"), QLatin1String("1000+")};
    return threshold(frames, bounds, labels);
}

QString ZelEvents::slowShareBucket(qint64 percent)
{
    // Takes whole percents: 0 stays "0", 4 gives "1-5", and 5 already gives "5-10".
    static const qint64 bounds[] = {1, 5, 10, 25};
    static const QLatin1String labels[] = {QLatin1String("0"), QLatin1String("1-5"),
                                           QLatin1String("5-10"), QLatin1String("10-25"),
                                           QLatin1String("25+")};
    return threshold(percent, bounds, labels);
}

QString ZelEvents::installAgeBucket(qint64 days)
{
    // These labels name inclusive ranges, so each bound is one above the label's upper end: 13
    // gives "7-13", 14 gives "14-29". Ages under 7 also get the first label.
    static const qint64 bounds[] = {14, 30, 90};
    static const QLatin1String labels[] = {QLatin1String("7-13"), QLatin1String("14-29"),
                                           QLatin1String("30-89"), QLatin1String("90+")};
    return threshold(days, bounds, labels);
}

QString ZelEvents::workspacePositionBucket(qint64 position)
{
    // Positions up to 3 travel as themselves; 9 gives "4-9" and 10 gives "10+".
    return countOrLabel(position, 4, position < 10 ? QStringLiteral("4-9") : QStringLiteral("10+"));
}

QString ZelEvents::transcriptResultsBucket(qint64 results)
{
    // Each bound is the first value of the next label: 5 gives "2-5", 6 gives "6-20", and 21 is
    // the first to reach the last label.
    static const qint64 bounds[] = {1, 2, 6, 21};
    static const QLatin1String labels[] = {QLatin1String("0"), QLatin1String("1"),
                                           QLatin1String("2-5"), QLatin1String("6-20"),
                                           QLatin1String("20+")};
    return threshold(results, bounds, labels);
}

QString ZelEvents::unreadBucket(qint64 unread)
{
    static const qint64 bounds[] = {1, 10, 100};
    static const QLatin1String labels[] = {QLatin1String("0"), QLatin1String("1-9"),
                                           QLatin1String("10-99"), QLatin1String("100+")};
    return threshold(unread, bounds, labels);
}

QString ZelEvents::searchBucket(qint64 n, std::initializer_list<qint64> edges)
{
    // Without edges there is nothing to group by, and the number itself is returned.
    if (edges.size() == 0)
        return QString::number(n);
    // The edges are inclusive upper ends in ascending order. The first range starts at 1 unless
    // the first edge is lower, so {0, 5} gives zero a label of its own. A value below the first
    // edge still falls into the first range.
    qint64 lo = *edges.begin() >= 1 ? 1 : *edges.begin();
    // Example with {1, 2, 5, 10} and n = 4: the lower end moves from 1 to 2 to 3, then 4 <= 5
    // returns "3-5". A range of one value, such as 2 to 2, is written as "2".
    for (const qint64 e : edges) {
        if (n <= e)
            return lo == e ? QString::number(e) : QString::number(lo) + u'-' + QString::number(e);
        lo = e + 1;
    }
    // Past the last edge the label starts one above it: 11 with a last edge of 10 gives "11+".
    return QString::number(lo) + u'+';
}

} // namespace zel
