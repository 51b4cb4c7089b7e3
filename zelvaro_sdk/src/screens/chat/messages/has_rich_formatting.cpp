#include "has_rich_formatting.h"

#include <algorithm>
#include <array>

namespace zel {

namespace {

// The formatting tags, folded to lower case. "[hr]" needs no closing tag.
constexpr std::array<const char16_t *, 29> kTags = {
    u"b",     u"i",    u"u",     u"s",          u"h1",         u"h2",    u"h3",     u"h4",
    u"h5",    u"h6",   u"ul",    u"ol",         u"code",       u"icode", u"md",     u"blockquote",
    u"color", u"bg",   u"size",  u"hr",         u"span",       u"img",   u"imgsrc", u"smarttag",
    u"file",  u"chat", u"graph", u"graphlayer", u"application"};
constexpr int kTagCount = int(kTags.size());
constexpr int kLongestName = 11; // "application"

bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

// The tag whose name is text[from, to), compared case-insensitively; -1 for none.
int tagIndex(const QString &text, qsizetype from, qsizetype to)
{
    const qsizetype length = to - from;
    if (length <= 0 || length > kLongestName)
        return -1;
    char16_t folded[kLongestName];
    for (qsizetype i = 0; i < length; ++i)
        folded[i] = text.at(from + i).toCaseFolded().unicode();
    for (int t = 0; t < kTagCount; ++t) {
        const char16_t *name = kTags[size_t(t)];
        qsizetype i = 0;
        while (i < length && name[i] != 0 && name[i] == folded[i])
            ++i;
        if (i == length && name[i] == 0)
            return t;
    }
    return -1;
}

// The end of the tag name that starts at `from`: the first "=", "]" or white
// space within the longest name's reach; -1 when there is none.
qsizetype nameEnd(const QString &text, qsizetype from)
{
    const qsizetype limit = std::min(text.size(), from + kLongestName + 1);
    for (qsizetype i = from; i < limit; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('=') || c == QLatin1Char(']') || isSpace(c))
            return i;
    }
    return -1;
}

} // namespace

// Two passes, each over the text once: first where each tag is last closed,
// then each opening tag against that. A text of many unclosed openings costs
// no more than any other text of its length.
bool hasRichFormatting(const QString &text)
{
    if (!text.contains(QLatin1Char('[')))
        return false;
    const qsizetype n = text.size();
    std::array<qsizetype, kTagCount> lastClosing;
    lastClosing.fill(-1);
    for (qsizetype i = text.indexOf(QLatin1String("[/")); i >= 0;
         i = text.indexOf(QLatin1String("[/"), i + 1)) {
        const qsizetype end = nameEnd(text, i + 2);
        if (end < 0 || text.at(end) != QLatin1Char(']'))
            continue;
        if (const int tag = tagIndex(text, i + 2, end); tag >= 0)
            lastClosing[size_t(tag)] = i;
    }
    qsizetype nextBracket = -1; // the first "]" at or after the current position
    for (qsizetype i = text.indexOf(QLatin1Char('[')); i >= 0;) {
        const qsizetype end = nameEnd(text, i + 1);
        const int tag = end < 0 ? -1 : tagIndex(text, i + 1, end);
        qsizetype matchEnd = -1;
        if (tag >= 0) {
            if (text.at(end) == QLatin1Char(']')) {
                matchEnd = end + 1;
            } else {
                if (nextBracket != n && nextBracket < end)
                    nextBracket = text.indexOf(QLatin1Char(']'), end);
                if (nextBracket < 0)
                    nextBracket = n; // none left: no further tag with attributes
                if (nextBracket < n)
                    matchEnd = nextBracket + 1;
            }
        }
        if (matchEnd < 0) {
            i = text.indexOf(QLatin1Char('['), i + 1);
            continue;
        }
        if (QStringView(kTags[size_t(tag)]) == u"hr" || lastClosing[size_t(tag)] >= matchEnd)
            return true;
        i = text.indexOf(QLatin1Char('['), matchEnd);
    }
    return false;
}

} // namespace zel
