#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zel {

// A query prepared once for matching many titles: trimmed, lower-cased and
// split into user-perceived characters (extended grapheme clusters). Case
// folding is the default lower-case mapping, the same in every language.
class SearchMatcher
{
public:
    explicit SearchMatcher(const QString &query);

    bool isEmpty() const { return m_clusters.isEmpty(); }

    // Where the query stands in the text: (start, end) pairs counted in
    // characters, end exclusive, non-overlapping and in text order.
    QList<std::pair<int, int>> ranges(const QString &text) const;
    // 0 when the text starts with the query, 1 when a match starts right after
    // whitespace, 2 when it matches only inside a word, none without a match.
    std::optional<int> rank(const QString &text) const;

private:
    QList<std::pair<int, int>> rangesIn(const QStringList &lowerClusters) const;

    QString m_lower;
    QStringList m_clusters;
    bool m_simple;
};

// Matching of titles against the search query, for ranking and highlighting.
namespace SearchMatch {

std::optional<int> rank(const QString &text, const QString &query);
QList<std::pair<int, int>> ranges(const QString &text, const QString &query);
// The title with every match in the match format and the rest in the base
// format, as format ranges (code units) over the text for a QTextLayout.
QList<QTextLayout::FormatRange> highlight(const QString &text, const QString &query,
                                          const QTextCharFormat &match,
                                          const QTextCharFormat &base);

// The text split into extended grapheme clusters.
QStringList graphemes(const QString &text);
// The number of user-perceived characters.
int graphemeCount(const QString &text);
// The first n user-perceived characters.
QString leftGraphemes(const QString &text, int n);
// Unicode White_Space or U+FEFF: what trimming removes.
bool isBlank(QChar c);
// The text without leading and trailing blanks.
QString trimmed(const QString &text);
namespace detail {
// Plain ASCII without CR: each character is a cluster of its own.
bool simpleText(const QString &text);
} // namespace detail

} // namespace SearchMatch

// The items whose texts match the query, best first: an item's key is the
// smallest rank × 10 + j over its texts (j = the text's place in the list of
// texts); items without a key are dropped, equal keys keep the input order,
// and at most limit items are returned.
template <class T>
QList<T> rankByTitle(const QList<T> &items, const QString &query,
                     const std::function<QStringList(const T &)> &textsOf, qsizetype limit)
{
    const SearchMatcher matcher(query);
    std::vector<std::pair<int, qsizetype>> keyed;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QStringList texts = textsOf(items[i]);
        std::optional<int> key;
        for (qsizetype j = 0; j < texts.size(); ++j) {
            const std::optional<int> r = matcher.rank(texts[j]);
            if (!r)
                continue;
            const int k = *r * 10 + int(j);
            if (!key || k < *key)
                key = k;
        }
        if (key)
            keyed.emplace_back(*key, i);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<T> out;
    for (const auto &[key, i] : keyed) {
        if (out.size() >= limit)
            break;
        out.append(items[i]);
    }
    return out;
}

} // namespace zel
