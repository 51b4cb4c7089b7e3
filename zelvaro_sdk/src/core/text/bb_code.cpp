/*
 * Converts BBCode text to HTML, to plain text and to a one-line preview, and folds case without
 * changing a text's length. The conversions build on each other: bbCodeToHtml() parses the text
 * into a tree and emits HTML, bbCodeToPlainText() parses that HTML with Gumbo and collects its
 * text through walkText(), and bbCodeToPreview() squeezes the plain text into one line. foldCase()
 * stands apart and uses ICU through lowerRoot(). No state is kept between calls.
 */
#include "core/text/bb_code.h"

#include "core/text/bb_code_emitter.h"
#include "core/text/bb_code_parser.h"

#include <QStringList>

#include <gumbo.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstring>
#include <vector>

namespace zel {

QString bbCodeToHtml(const QString &text, const BbCodeDownloadBase &downloadBase)
{
    if (text.isEmpty())
        return {};
    bbcode::Parser parser(text);
    const bbcode::Tree tree = parser.parse();
    bbcode::Emitter emitter(tree, downloadBase);
    return emitter.write();
}

namespace {

// Compares whole class names, with case: "code-lang dark" has the class "code-lang",
// "code-language" does not.
bool hasClass(const GumboElement &element, const char *cls)
{
    const GumboAttribute *attr = gumbo_get_attribute(&element.attributes, "class");
    if (!attr)
        return false;
    const QStringList classes =
        QString::fromUtf8(attr->value).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return classes.contains(QLatin1String(cls));
}

bool startsWith(const char *text, const char *prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The text of an HTML fragment in document order, without recursion: line
// breaks around blocks, "@" before user chips, blanks after table cells.
QString walkText(const GumboNode *root)
{
    QString out;
    // One open node of the walk: `next` is the child to visit next, and `after` is written when
    // the children are done. A mentionAt of -1 means the node is not a user chip.
    struct Frame
    {
        const GumboNode *node;
        unsigned next;
        const char *after;
        // Where a user chip's text starts: it gets an "@" unless it has one.
        qsizetype mentionAt = -1;
    };
    std::vector<Frame> stack{{root, 0, ""}};
    while (!stack.empty()) {
        // This reference is invalid once push_back() below has grown the stack, so `next` is
        // advanced before that and the frame is not used afterwards.
        Frame &frame = stack.back();
        const GumboNode *node = frame.node;
        const GumboVector *children = nullptr;
        if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE)
            children = &node->v.element.children;
        else if (node->type == GUMBO_NODE_DOCUMENT)
            children = &node->v.document.children;
        if (!children || frame.next >= children->length) {
            // Done on leaving the chip, when its text is known. For "Hi " followed by a chip
            // "Ann", mentionAt is 3 and the text becomes "Hi @Ann"; a chip reading "@Ann" stays as
            // it is.
            if (frame.mentionAt >= 0 && !QStringView(out).mid(frame.mentionAt).startsWith(u'@'))
                out.insert(frame.mentionAt, QLatin1Char('@'));
            out += QLatin1String(frame.after);
            stack.pop_back();
            continue;
        }
        const auto *child = static_cast<const GumboNode *>(children->data[frame.next++]);
        // In this switch and the next, `continue` moves on to the next child without entering this
        // one, while `break` leads on to pushing it as a new frame.
        switch (child->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            out += QString::fromUtf8(child->v.text.text);
            continue;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            break;
        default:
            continue;
        }
        const GumboElement &element = child->v.element;
        const char *after = "";
        qsizetype mentionAt = -1;
        switch (element.tag) {
        case GUMBO_TAG_BR:
        case GUMBO_TAG_HR:
            out += QLatin1Char('\n');
            continue;
        case GUMBO_TAG_IMG:
            continue;
        case GUMBO_TAG_SPAN:
            // Skips the label with everything inside it, so it does not end up in the text.
            if (hasClass(element, "code-lang"))
                continue;
            break;
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
        case GUMBO_TAG_H4:
        case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
        case GUMBO_TAG_P:
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_LI:
        case GUMBO_TAG_PRE:
        case GUMBO_TAG_BLOCKQUOTE:
        case GUMBO_TAG_TR:
        case GUMBO_TAG_UL:
        case GUMBO_TAG_OL:
        case GUMBO_TAG_TABLE:
            // Nested or adjacent blocks produce several breaks in a row; bbCodeToPlainText() drops
            // the empty lines that result.
            out += QLatin1Char('\n');
            after = "\n";
            break;
        case GUMBO_TAG_A: {
            const GumboAttribute *href = gumbo_get_attribute(&element.attributes, "href");
            if (href && startsWith(href->value, "zel-user:"))
                mentionAt = out.size();
            break;
        }
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TH:
            after = " ";
            break;
        default:
            break;
        }
        stack.push_back({child, 0, after, mentionAt});
    }
    return out;
}

bool isBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

QString bbCodeToPlainText(const QString &text)
{
    // Without either bracket there is no markup to remove, and the text comes back unchanged: its
    // runs of blanks and empty lines are not folded as they are below.
    if (!text.contains(QLatin1Char('[')) && !text.contains(QLatin1Char('<')))
        return text;
    // The download base has no bearing on the result, because the walk reads attributes only to
    // spot classes and user chips.
    const QByteArray html = bbCodeToHtml(text, [] { return QString(); }).toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    // Parses the HTML as the content of a body element, not as a complete document.
    options.fragment_context = GUMBO_TAG_BODY;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    GumboOutput *output = gumbo_parse_with_options(&options, html.constData(), size_t(html.size()));
    // The walk copies the text into a QString, so the parse tree can be released right after it,
    // and must not be released before.
    const QString walked = walkText(output->root);
    gumbo_destroy_output(&options, output);

    QStringList lines;
    for (QStringView line : QStringView(walked).split(QLatin1Char('\n'))) {
        QString folded;
        folded.reserve(line.size());
        // Folds each run of blanks and tabs to one blank: "a", blank, tab, blank, "b" becomes "a
        // b". Lines left empty after trimming are dropped.
        bool inRun = false;
        for (QChar c : line) {
            if (isBlankOrTab(c)) {
                if (!inRun)
                    folded += QLatin1Char(' ');
                inRun = true;
            } else {
                folded += c;
                inRun = false;
            }
        }
        const QString trimmedLine = bbcode::trimmed(folded);
        if (!trimmedLine.isEmpty())
            lines.append(trimmedLine);
    }
    return lines.join(QLatin1Char('\n'));
}

QString bbCodeToPreview(const QString &text)
{
    const QString plain = bbCodeToPlainText(text);
    QString out;
    out.reserve(plain.size());
    bool pendingBlank = false;
    for (QChar c : plain) {
        if (bbcode::isSpace(c)) {
            // A blank is only noted here and written before the next visible character. Leading
            // space is not noted because `out` is still empty, and trailing space is never
            // written: "  a  b " gives "a b".
            pendingBlank = !out.isEmpty();
            continue;
        }
        if (pendingBlank)
            out += QLatin1Char(' ');
        pendingBlank = false;
        out += c;
    }
    return out;
}

namespace {

// The root (locale-independent) lower case of UTF-16 units.
QString lowerRoot(const char16_t *units, int32_t length)
{
    UErrorCode status = U_ZERO_ERROR;
    QString out(length, Qt::Uninitialized);
    // The buffer starts at the input's length, which is usually enough. U+0130 needs two units for
    // its one, so ICU reports an overflow along with the needed size, and the second call has
    // room.
    int32_t needed = u_strToLower(reinterpret_cast<UChar *>(out.data()), int32_t(out.size()),
                                  reinterpret_cast<const UChar *>(units), length, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.resize(needed);
        needed = u_strToLower(reinterpret_cast<UChar *>(out.data()), int32_t(out.size()),
                              reinterpret_cast<const UChar *>(units), length, "", &status);
    }
    // A result that fills the buffer exactly raises only a missing-terminator warning, which
    // U_FAILURE does not count. On a real error the text is returned unchanged.
    if (U_FAILURE(status))
        return QString::fromUtf16(units, length);
    out.resize(needed);
    return out;
}

} // namespace

// The result has as many UTF-16 units as the input, so a position found in one can be used in the
// other.
QString foldCase(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QString whole =
        lowerRoot(reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
    // The usual case. Only a text whose lower case has another length goes through the
    // character-by-character path below.
    if (whole.size() == text.size())
        return whole;
    QString out;
    out.reserve(text.size());
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        // A surrogate pair is taken as one character of two units; a lone surrogate counts as one
        // unit.
        const qsizetype width =
            (QChar::isHighSurrogate(units[i]) && i + 1 < n && QChar::isLowSurrogate(units[i + 1]))
                ? 2
                : 1;
        const QString lower = lowerRoot(units + i, int32_t(width));
        if (lower.size() == width) {
            out += lower;
        } else {
            const qsizetype firstWidth =
                !lower.isEmpty() && QChar::isHighSurrogate(lower[0].unicode()) && lower.size() > 1
                    ? 2
                    : 1;
            // Keeps only the first character of a longer lower case when it is as wide as the
            // original, and otherwise the original. For U+0130 followed by "A", the first becomes
            // "i" without its combining dot and the second "a": two units in, two out.
            if (!lower.isEmpty() && firstWidth == width)
                out += lower.left(firstWidth);
            else
                out += QStringView(units + i, width);
        }
        i += width;
    }
    return out;
}

} // namespace zel
