/*
 * Folds a list of texts once, then scores each against a folded query and returns the hits, best
 * first. Equal strings score 0 at once; queries of up to 32 characters go through the bit-parallel
 * matcher, longer ones through a plain search for their words. The query's bit masks are built
 * once per search and shared by all texts. Both sides must be folded before they are compared:
 * search() folds its query itself, while score() leaves that to its caller.
 */
#include "widgets/users/user_matcher.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstdint>

namespace zel {

namespace {

constexpr double kNoMatch = 1.0;

// The query's bit masks: bit i set where the reversed query holds the
// character. Latin-1 characters index a table; others a hash.
struct BitapPattern
{
    int length = 0;
    std::array<quint64, 256> latin{};
    QHash<char16_t, quint64> other;

    explicit BitapPattern(const QString &pattern)
        : length(int(pattern.size()))
    {
        for (int i = 0; i < length; ++i) {
            const char16_t c = pattern.at(length - 1 - i).unicode();
            if (c < 256)
                latin[c] |= quint64(1) << i;
            else
                other[c] |= quint64(1) << i;
        }
    }
    quint64 mask(char16_t c) const { return c < 256 ? latin[c] : other.value(c, 0); }
};

// Wu-Manber bit-parallel matching of the reversed query over the reversed
// text, so every hit names the position where the query starts in the text.
// Returns the best errors / length + start / distance, or kNoMatch.
double bitapScore(const QString &text, const BitapPattern &pattern)
{
    // The query must not be empty, since m - 1 is a shift count; scoreWith() returns before that
    // can happen. A query of 4 characters allows int(0.6 * 4) = 2 errors, and row d tracks the
    // parts of the reversed query matched with at most d errors.
    const int m = pattern.length;
    const int n = int(text.size());
    const int maxErrors = std::min(m, int(UserMatcher::kThreshold * m));
    const quint64 last = quint64(1) << (m - 1);
    std::array<quint64, UserMatcher::kMaxPatternLength + 1> rows{};
    for (int d = 0; d <= maxErrors; ++d)
        rows[d] = (quint64(1) << d) - 1; // d leading query characters deleted
    double best = kNoMatch;
    // Going from the end makes i the query's start. For "ann" in "joann" the exact row completes
    // at i = 2, which scores 0 / 3 + 2 / 100 = 0.02.
    for (int i = n - 1; i >= 0; --i) {
        const quint64 mask = pattern.mask(text.at(i).unicode());
        // Rows are updated in place, so row d needs the value that row d - 1 had before this
        // character.
        quint64 previousOld = rows[0];
        rows[0] = ((rows[0] << 1) | 1) & mask;
        for (int d = 1; d <= maxErrors; ++d) {
            const quint64 old = rows[d];
            rows[d] = (((old << 1) | 1) & mask)   // match
                      | previousOld               // a text character too many
                      | ((previousOld << 1) | 1)  // substitution
                      | ((rows[d - 1] << 1) | 1); // a query character missing
            previousOld = old;
        }
        for (int d = 0; d <= maxErrors; ++d) {
            if (rows[d] & last) {
                const double s = double(d) / m + double(i) / UserMatcher::kDistance;
                best = std::min(best, s);
                // At one position a higher d only adds to the score, so the first complete row is
                // the best here.
                break;
            }
        }
    }
    return best;
}

double scoreWith(const QString &text, const QString &query, const BitapPattern *pattern)
{
    if (text.isEmpty() || query.isEmpty())
        return kNoMatch;
    if (text == query)
        return 0.0;
    // The masks cover just the first 32 characters, so they are not used here. One contained word
    // is enough for a hit, as 0.5 lies below the threshold.
    if (query.size() > UserMatcher::kMaxPatternLength) {
        static const QRegularExpression spaces(QStringLiteral(" +"));
        for (const QString &word : query.split(spaces, Qt::SkipEmptyParts)) {
            if (text.contains(word))
                return 0.5;
        }
        return kNoMatch;
    }
    const double s = bitapScore(text, *pattern);
    if (s > UserMatcher::kThreshold)
        return kNoMatch;
    // Zero is kept for equal strings: "ann" at the start of "anna" gets 0.001 and sorts after a
    // text that is exactly "ann".
    return s == 0.0 ? 0.001 : s;
}

} // namespace

UserMatcher::UserMatcher(const QStringList &texts)
{
    m_folded.reserve(texts.size());
    for (const QString &text : texts)
        m_folded << fold(text);
}

QString UserMatcher::fold(const QString &text)
{
    const QString lower = text.toLower();
    bool ascii = true;
    for (const QChar c : lower)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return lower; // nothing to decompose
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || !nfd)
        return lower;
    // Decomposition splits "ë" into "e" and a combining mark, and the loop below drops the mark.
    // If ICU fails, the lower-cased text is used with its marks.
    const icu::UnicodeString source(reinterpret_cast<const UChar *>(lower.utf16()),
                                    int32_t(lower.size()));
    const icu::UnicodeString decomposed = nfd->normalize(source, status);
    if (U_FAILURE(status))
        return lower;
    QString out;
    out.reserve(decomposed.length());
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            out.append(QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1));
        // A character beyond the basic plane takes two code units, so the step must follow its
        // length.
        i += U16_LENGTH(c);
    }
    return out;
}

double UserMatcher::score(const QString &text, const QString &query)
{
    const BitapPattern pattern(query.left(kMaxPatternLength));
    return scoreWith(text, query, &pattern);
}

QList<UserMatcher::Hit> UserMatcher::search(const QString &query) const
{
    const QString folded = fold(query);
    const BitapPattern pattern(folded.left(kMaxPatternLength));
    QList<Hit> hits;
    for (int i = 0; i < m_folded.size(); ++i) {
        const double s = scoreWith(m_folded.at(i), folded, &pattern);
        // A miss scores 1 and drops out here; an empty query misses every text and so finds
        // nothing.
        if (s <= kThreshold)
            hits.append(Hit{i, s});
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit &a, const Hit &b) { return a.score < b.score; });
    return hits;
}

} // namespace zel
