/*
 * Finds a query in titles without regard to case and reports where and how well it matches.
 * SearchMatcher prepares the query once; the free functions build a matcher for a single use. Each
 * match first does a cheap substring test, then takes a direct scan for plain ASCII or a
 * comparison cluster by cluster for other text. Both ways count positions in characters, and
 * highlight turns these into code units for text layouts.
 */
#include "screens/search/search_match.h"

#include <QTextBoundaryFinder>

namespace zel {

namespace SearchMatch {

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680)
        return true;
    if ((u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F ||
        u == 0x3000 || u == 0xFEFF)
        return true;
    return false;
}

QString trimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

namespace detail {
// Clusters of plain ASCII text other than CR LF are single characters; the
// boundary finder is only needed beyond that.
bool simpleText(const QString &text)
{
    for (QChar c : text) {
        // DEL and everything above it take the slow path, as does CR, because CR LF forms a single
        // cluster.
        if (c.unicode() >= 0x7F || c == u'\r')
            return false;
    }
    return true;
}
} // namespace detail

QStringList graphemes(const QString &text)
{
    QStringList out;
    if (text.isEmpty())
        return out;
    if (detail::simpleText(text)) {
        out.reserve(text.size());
        for (QChar c : text)
            out.append(QString(c));
        return out;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype prev = 0;
    // The finder starts at position 0, so each step yields the end of one cluster; the last
    // boundary is the end of the text.
    while (finder.toNextBoundary() != -1) {
        const qsizetype at = finder.position();
        out.append(text.mid(prev, at - prev));
        prev = at;
    }
    return out;
}

int graphemeCount(const QString &text)
{
    return int(graphemes(text).size());
}

QString leftGraphemes(const QString &text, int n)
{
    const QStringList parts = graphemes(text);
    if (parts.size() <= n)
        return text;
    return QStringList(parts.mid(0, n)).join(QString());
}

std::optional<int> rank(const QString &text, const QString &query)
{
    return SearchMatcher(query).rank(text);
}

QList<std::pair<int, int>> ranges(const QString &text, const QString &query)
{
    return SearchMatcher(query).ranges(text);
}

QList<QTextLayout::FormatRange> highlight(const QString &text, const QString &query,
                                          const QTextCharFormat &match, const QTextCharFormat &base)
{
    QList<QTextLayout::FormatRange> out;
    const QList<std::pair<int, int>> found = ranges(text, query);
    if (found.isEmpty()) {
        if (!text.isEmpty())
            out.append({0, int(text.size()), base});
        return out;
    }
    // Character ranges to code-unit offsets.
    const QStringList parts = graphemes(text);
    // offset[i] is the code unit where character i starts, with one extra entry for the end. For a
    // thumbs-up emoji followed by "ok" the sizes 2, 1, 1 give 0, 2, 3, 4, so the match (1, 3) of
    // "ok" covers units 2 to 4.
    QList<int> offset(parts.size() + 1, 0);
    for (qsizetype i = 0; i < parts.size(); ++i)
        offset[i + 1] = offset[i] + int(parts[i].size());
    int done = 0;
    for (const auto &[start, end] : found) {
        const int from = offset[start];
        const int to = offset[end];
        // Fills the gap before a match. "ana" in "banana" gives base {0, 1}, match {1, 3} and,
        // after the loop, base {4, 2}.
        if (from > done)
            out.append({done, from - done, base});
        out.append({from, to - from, match});
        done = to;
    }
    if (done < text.size())
        out.append({done, int(text.size()) - done, base});
    return out;
}

} // namespace SearchMatch

SearchMatcher::SearchMatcher(const QString &query)
    : m_lower(SearchMatch::trimmed(query).toLower())
    , m_clusters(SearchMatch::graphemes(m_lower))
    , m_simple(SearchMatch::detail::simpleText(m_lower))
{}

namespace {
// Plain ASCII: every character is one cluster and lower-cases to one
// character, so the scan runs over the text itself.
QList<std::pair<int, int>> simpleRanges(const QString &lower, const QString &query)
{
    QList<std::pair<int, int>> out;
    // The query must not be empty, or the scan would not advance; both callers return early for an
    // empty one. Searching resumes after each match, so "ana" is found in "banana" once, as (1,
    // 4).
    qsizetype at = lower.indexOf(query);
    while (at >= 0) {
        out.append({int(at), int(at + query.size())});
        at = lower.indexOf(query, at + query.size());
    }
    return out;
}
} // namespace

QList<std::pair<int, int>> SearchMatcher::ranges(const QString &text) const
{
    if (m_clusters.isEmpty() || text.isEmpty())
        return {};
    const QString lower = text.toLower();
    // Passing this test is not yet a match: "e" is contained in an "e" followed by a combining
    // accent, but the cluster comparison rejects it.
    if (!lower.contains(m_lower))
        return {};
    if (m_simple && SearchMatch::detail::simpleText(text))
        return simpleRanges(lower, m_lower);
    // Split first and lower-cased after, so that indexes count the characters of the original text
    // even where lower-casing changes a length.
    QStringList clusters = SearchMatch::graphemes(text);
    for (QString &c : clusters)
        c = c.toLower();
    return rangesIn(clusters);
}

QList<std::pair<int, int>> SearchMatcher::rangesIn(const QStringList &clusters) const
{
    QList<std::pair<int, int>> out;
    const qsizetype m = m_clusters.size();
    qsizetype i = 0;
    while (i + m <= clusters.size()) {
        bool equal = true;
        for (qsizetype k = 0; k < m && equal; ++k)
            equal = clusters[i + k] == m_clusters[k];
        if (equal) {
            out.append({int(i), int(i + m)});
            i += m;
        } else {
            ++i;
        }
    }
    return out;
}

std::optional<int> SearchMatcher::rank(const QString &text) const
{
    if (m_clusters.isEmpty() || text.isEmpty())
        return std::nullopt;
    const QString lower = text.toLower();
    if (!lower.contains(m_lower))
        return std::nullopt;
    if (m_simple && SearchMatch::detail::simpleText(text)) {
        const QList<std::pair<int, int>> found = simpleRanges(lower, m_lower);
        // The list cannot be empty here, since the same search already succeeded in contains().
        if (found.first().first == 0)
            return 0;
        for (const auto &[start, end] : found) {
            // start is above 0 for every match, as the first one is not at 0 and they ascend.
            // "york" ranks 1 in "new york", where text[3] is a space, and 2 in "newyork".
            if (SearchMatch::isBlank(text[start - 1]))
                return 1;
        }
        return 2;
    }
    const QStringList original = SearchMatch::graphemes(text);
    QStringList clusters = original;
    for (QString &c : clusters)
        c = c.toLower();
    const QList<std::pair<int, int>> found = rangesIn(clusters);
    // Needed here, unlike in the ASCII branch, because the substring test can pass where no whole
    // clusters match.
    if (found.isEmpty())
        return std::nullopt;
    if (found.first().first == 0)
        return 0;
    for (const auto &[start, end] : found) {
        const QString &before = original[start - 1];
        // All code units of the preceding cluster must be blank: CR LF counts as whitespace, a
        // space carrying a combining mark does not.
        bool blank = !before.isEmpty();
        for (QChar c : before)
            blank = blank && SearchMatch::isBlank(c);
        if (blank)
            return 1;
    }
    return 2;
}

} // namespace zel
