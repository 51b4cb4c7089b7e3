#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zel {

// Approximate search over a fixed list of texts (the nicks of a people list),
// built once per delivered list and asked once per keystroke. Texts and
// queries are compared lower-cased with diacritics folded to their base
// letters. Scores are 0 (equal) to 1; lower is better.
class UserMatcher
{
public:
    static constexpr int kMaxPatternLength = 32;
    static constexpr double kThreshold = 0.6;
    static constexpr double kDistance = 100.0;

    struct Hit
    {
        int index = -1; // into the texts the matcher was built over
        double score = 1.0;
    };

    UserMatcher() = default;
    explicit UserMatcher(const QStringList &texts);

    // The matching texts by ascending score; equal scores keep list order.
    QList<Hit> search(const QString &query) const;
    int size() const { return int(m_folded.size()); }

    // Lower-cased, decomposed and without combining marks.
    static QString fold(const QString &text);
    // The score of one folded text for one folded query; above the
    // threshold (or 1) when it does not match.
    static double score(const QString &foldedText, const QString &foldedQuery);

private:
    QStringList m_folded;
};

} // namespace zel
