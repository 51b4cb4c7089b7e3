/*
 * Decides whether a title can be painted without a document and, if so, reads it in one scan.
 * BBCode breaks and bold are first rewritten as HTML, so both notations share one tag reader. The
 * scan builds the shown text together with a parallel list holding one style byte per QChar, and
 * at the end joins equal neighbours into runs. Whatever the scan cannot read gives up the whole
 * title instead of showing part of it.
 */
#include "utils/simple_markup.h"

#include <QStringView>

#include <array>
#include <vector>

namespace pxu {

namespace {
enum Style : unsigned char { kBold = 1, kItalic = 2, kUnderline = 4 };

// The converter's tags that become links, colours, sizes and images: a
// title holding one needs the document.
bool holdsRichTag(const QString &title)
{
    // [/actor] is listed on its own because the converter removes it even without an opener; a
    // lone [/size] or [/url] stays plain text there, so it needs no entry.
    static const std::array<QLatin1String, 7> tags{
        QLatin1String("[size="), QLatin1String("[actor="), QLatin1String("[/actor]"),
        QLatin1String("[img="),  QLatin1String("[color="), QLatin1String("[url="),
        QLatin1String("[iurl=")};
    for (const QLatin1String &tag : tags)
        if (title.contains(tag))
            return true;
    return false;
}

// The tag at html[at] ("<" included) when it is one the painter draws: its
// length and name ("b", "i", "u", "br"), with close set for "</x>".
bool readTag(QStringView html, qsizetype at, qsizetype &length, QString &name, bool &close)
{
    const qsizetype end = html.indexOf(QLatin1Char('>'), at);
    // The longest accepted tag, a br with blank and slash, ends 5 places after its start, so this
    // turns away long tags before a string is made.
    if (end < 0 || end - at > 6)
        return false;
    QString inner = html.mid(at + 1, end - at - 1).toString().toLower();
    close = inner.startsWith(QLatin1Char('/'));
    if (close)
        inner.remove(0, 1);
    if (!close && (inner == QLatin1String("br/") || inner == QLatin1String("br /")))
        inner = QStringLiteral("br");
    if (inner != QLatin1String("b") && inner != QLatin1String("i") && inner != QLatin1String("u") &&
        inner != QLatin1String("br"))
        return false;
    if (close && inner == QLatin1String("br"))
        return false;
    length = end - at + 1;
    name = inner;
    return true;
}

// The entity at html[at] ("&" included): its length and character. An "&"
// followed by anything but a letter, digit or "#" is itself (length 1).
bool readEntity(QStringView html, qsizetype at, qsizetype &length, QString &out)
{
    // "A & B" keeps its ampersand here. "AT&T" goes on, matches no named entity and returns false,
    // which sends the whole title to the renderer.
    const qsizetype next = at + 1;
    if (next >= html.size() || !(html[next].isLetterOrNumber() || html[next] == QLatin1Char('#'))) {
        length = 1;
        out = QStringLiteral("&");
        return true;
    }
    static const std::array<std::pair<QLatin1String, QChar>, 4> named{
        std::pair{QLatin1String("&amp;"), QChar(u'&')},
        std::pair{QLatin1String("&lt;"), QChar(u'<')},
        std::pair{QLatin1String("&gt;"), QChar(u'>')},
        std::pair{QLatin1String("&quot;"), QChar(u'"')}};
    for (const auto &[entity, c] : named) {
        if (html.mid(at).startsWith(entity)) {
            length = entity.size();
            out = c;
            return true;
        }
    }
    if (html[next] != QLatin1Char('#'))
        return false;
    qsizetype p = next + 1;
    uint code = 0;
    // At most seven digits are read, so code cannot overflow; an eighth fails the semicolon test
    // below. isDigit() also takes digits of other scripts, hence the ASCII limit. For &#65; the
    // loop stops at the semicolon with code 65, and length becomes 5.
    while (p < html.size() && p - next <= 7 && html[p].isDigit() && html[p].unicode() < 128)
        code = code * 10 + uint(html[p++].unicode() - '0');
    if (p == next + 1 || p >= html.size() || html[p] != QLatin1Char(';'))
        return false;
    // Printable characters only; controls and surrogates go to the renderer.
    if (code < 0x20 || (code >= 0x7f && code < 0xa0) || (code >= 0xd800 && code < 0xe000) ||
        code > 0x10ffff)
        return false;
    length = p - at + 1;
    out = QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
    return true;
}

bool isFolded(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\f');
}
} // namespace

std::optional<SimpleMarkup> readSimpleMarkup(const QString &title)
{
    if (holdsRichTag(title))
        return std::nullopt;
    // The converter's own replacements, in its order.
    QString html = title;
    if (html.contains(QLatin1Char('\n')) || html.contains(QLatin1Char('['))) {
        html.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
        html.replace(QStringLiteral("[br]"), QStringLiteral("<br/>"));
        html.replace(QStringLiteral("[b]"), QStringLiteral("<b>"));
        html.replace(QStringLiteral("[/b]"), QStringLiteral("</b>"));
    }

    QString text;
    std::vector<unsigned char> styles; // per character of text
    text.reserve(html.size());
    std::vector<QString> open;
    // Counters instead of flags keep a style on while an outer tag of the same name is still open.
    // The slots are b, i and u, the order style() reads them in.
    int depth[3] = {0, 0, 0};
    const auto style = [&depth] {
        return (depth[0] ? kBold : 0) | (depth[1] ? kItalic : 0) | (depth[2] ? kUnderline : 0);
    };
    const auto lineStart = [&text] { return text.isEmpty() || text.back() == QLatin1Char('\n'); };
    // Adds one style entry per QChar, so a character stored as a surrogate pair gets two and
    // styles stays as long as text.
    const auto put = [&](const QString &piece) {
        text += piece;
        styles.insert(styles.end(), size_t(piece.size()), (unsigned char)style());
    };

    const QStringView view(html);
    for (qsizetype i = 0; i < view.size();) {
        const QChar c = view[i];
        if (c == QLatin1Char('<')) {
            qsizetype length = 0;
            QString name;
            bool close = false;
            if (!readTag(view, i, length, name, close))
                return std::nullopt;
            i += length;
            if (name == QLatin1String("br")) {
                // A blank before the break stays (unseen), as in the document.
                text += QLatin1Char('\n');
                // The break takes the style in force, so one run can go on across lines.
                styles.push_back((unsigned char)style());
                continue;
            }
            const int slot = name == QLatin1String("b") ? 0 : name == QLatin1String("i") ? 1 : 2;
            if (close) {
                // Only the innermost open tag may close.
                if (open.empty() || open.back() != name)
                    return std::nullopt;
                open.pop_back();
                --depth[slot];
            } else {
                open.push_back(name);
                ++depth[slot];
            }
            continue;
        }
        if (c == QLatin1Char('&')) {
            qsizetype length = 0;
            QString out;
            if (!readEntity(view, i, length, out))
                return std::nullopt;
            put(out);
            i += length;
            continue;
        }
        if (isFolded(c)) {
            // Several blanks become one space, and blanks at a line start vanish. The order of the
            // tests matters: back() needs a text that is not empty, which lineStart() has ruled
            // out by then.
            if (!lineStart() && text.back() != QLatin1Char(' '))
                put(QStringLiteral(" "));
            ++i;
            continue;
        }
        // This has to come after the folding above, or a tab or carriage return would be refused
        // here as a control character. Line feeds became breaks before the scan.
        if (c.unicode() < 0x20 || c == QChar::Nbsp || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return std::nullopt;
        text += c;
        styles.push_back((unsigned char)style());
        ++i;
    }

    // Tags still open at this point are accepted; their style reaches to the end of the text.
    SimpleMarkup out;
    out.text = text;
    // a[b]bc[/b] gives the text abc with styles 0, 1, 1, and so a single bold run with start 1 and
    // length 2.
    for (qsizetype i = 0; i < text.size();) {
        const unsigned char s = styles[size_t(i)];
        qsizetype j = i + 1;
        while (j < text.size() && styles[size_t(j)] == s)
            ++j;
        if (s)
            out.runs.append(
                {int(i), int(j - i), bool(s & kBold), bool(s & kItalic), bool(s & kUnderline)});
        i = j;
    }
    return out;
}

} // namespace pxu
