/*
 * Turns a parsed message into an HTML fragment. A loop over a stack of frames walks the tree from
 * its root: opening a tag writes its start and keeps its end in the frame, which is written once
 * the children are done. A tag whose needed value is missing or refused falls back to its source
 * spelling, its children still walked. Text is escaped on the way out, except for a short list of
 * attribute-free HTML tags; these share one depth limit with the markup's own elements and close
 * in step with them. A last pass over the finished string drops line breaks that touch block tags.
 */
#include "core/text/bb_code_emitter.h"

#include "core/text/markdown_html.h"

#include <QRegularExpression>
#include <QStringList>

namespace zel::bbcode {

namespace {

QString ws()
{
    return QLatin1Char('[') + spaceClass() + QLatin1Char(']');
}

// Lets no attributes through: "<b>" and "<B />" match, while "<b class=x>" does not and is escaped
// like other text. legacy() relies on this when it writes a match without escaping it.
const QRegularExpression &legacyHtmlRe()
{
    static const QRegularExpression re(
        QStringLiteral("</?(?:br|b|i|u|s|strong|em|p|div|ul|ol|li|h[1-6]|blockquote|code|pre|hr)") +
            ws() + QStringLiteral("*/?>"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Takes "#" with 3 to 8 hex digits, a bare word of 3 to 30 letters, or a function form such as
// "rgb(1,2,3)" whose arguments are only digits, punctuation and blanks. The end is "\z" because
// "$" would also match before a final line break.
const QRegularExpression &colorRe()
{
    static const QRegularExpression re(
        QStringLiteral("^(#[0-9a-fA-F]{3,8}|[a-zA-Z]{3,30}|(rgb|hsl)a?\\([0-9.,%") + spaceClass() +
        QStringLiteral("]{3,40}\\))\\z"));
    return re;
}

// Holds no capturing group, so that group 1 in tidyBreaks() is the whole tag.
const QString kBlockTags =
    QStringLiteral("(?:/?(?:h[1-6]|ul|ol|li|blockquote|pre|hr|div|p|table|thead|tbody|tr))");

// The length test comes first and keeps both index reads in range; "hr" has the right length but
// fails on its second character.
bool isHeading(const QString &name)
{
    return name.size() == 2 && name[0] == QLatin1Char('h') && name[1] >= QLatin1Char('1') &&
           name[1] <= QLatin1Char('6');
}

// An integer as a list start: decimal digits with an optional "+", or "0x" and
// hexadecimal digits; none when negative, malformed or out of range.
std::optional<qint64> listStart(const std::optional<QString> &value)
{
    if (!value || value->isEmpty())
        return std::nullopt;
    QString v = *value;
    // One plus sign goes, so "+5" gives 5, while "++5" fails the digit check below.
    if (v.startsWith(QLatin1Char('+')))
        v = v.mid(1);
    bool ok = false;
    qint64 n = 0;
    if (v.startsWith(QLatin1String("0x")) || v.startsWith(QLatin1String("0X"))) {
        const QString hex = v.mid(2);
        // The conversion by itself would also accept a sign or leading blanks, hence the check of
        // each character first. A bare "0x" passes this loop with nothing to check and then fails
        // in the conversion.
        for (QChar c : hex) {
            if (!c.isDigit() &&
                !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
                return std::nullopt;
        }
        n = hex.toLongLong(&ok, 16);
    } else {
        for (QChar c : v) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        n = v.toLongLong(&ok, 10);
    }
    // A number too large for 64 bits leaves ok false and so gives no start value.
    if (!ok || n < 0)
        return std::nullopt;
    return n;
}

// The part before the first white space, so "42 some name" gives "42"; empty when the value is
// missing or blank.
QString firstToken(const std::optional<QString> &value)
{
    if (!value)
        return {};
    const QString v = trimmed(*value);
    qsizetype end = 0;
    while (end < v.size() && !isSpace(v[end]))
        ++end;
    return v.left(end);
}

// Splits at runs of white space and never yields an empty entry, so callers can take the first
// entry as the address once the list is known not to be empty.
QStringList tokens(const std::optional<QString> &value)
{
    QStringList out;
    if (!value)
        return out;
    const QString &v = *value;
    qsizetype i = 0;
    while (i < v.size()) {
        while (i < v.size() && isSpace(v[i]))
            ++i;
        const qsizetype start = i;
        while (i < v.size() && !isSpace(v[i]))
            ++i;
        if (i > start)
            out.append(v.mid(start, i - start));
    }
    return out;
}

} // namespace

// Leaves quotes alone, so the result fits between tags but not inside an attribute;
// escapeAttribute() is for that.
QString escape(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Only the double quote is added to the escapes, so the attribute must be written between double
// quotes. The quote is replaced after escape() has run; the other way round the "&" of "&quot;"
// would be escaped again.
QString escapeAttribute(QStringView text)
{
    QString out = escape(text);
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return out;
}

std::optional<QString> cssColor(const QString &value)
{
    QString v = trimmed(value);
    v.remove(QLatin1Char('"'));
    if (!colorRe().match(v).hasMatch())
        return std::nullopt;
    return v;
}

// Takes one to three digits with an optional fraction and unit: "12" gives "12px", "1.5em" stays
// as it is, and "1000" or "big" give nothing.
std::optional<QString> cssSize(const QString &value)
{
    static const QRegularExpression re(
        QStringLiteral("^([0-9]{1,3}(?:\\.[0-9]+)?)(px|em|rem|%)?\\z"));
    const QRegularExpressionMatch m = re.match(trimmed(value));
    if (!m.hasMatch())
        return std::nullopt;
    const QString unit = m.captured(2);
    return m.captured(1) + (unit.isEmpty() ? QStringLiteral("px") : unit);
}

// Rebuilds the style from accepted declarations instead of copying it: "color: red; position:
// fixed" comes back as "color: red". An empty result means nothing was accepted, and open() then
// writes a span without a style.
QString spanStyle(const QString &value)
{
    const QRegularExpression re(QStringLiteral("style") + ws() + QStringLiteral("*=") + ws() +
                                QStringLiteral("*([\"'])([^\"']*)[\"']"));
    const QRegularExpressionMatch m = re.match(value);
    if (!m.hasMatch())
        return {};
    static const QRegularExpression weight(QStringLiteral("^(bold|normal|[1-9]00)\\z"));
    static const QRegularExpression style(QStringLiteral("^(italic|normal)\\z"));
    static const QRegularExpression decoration(QStringLiteral("^(underline|line-through|none)\\z"));
    QStringList accepted;
    const QStringList pieces = m.captured(2).split(QLatin1Char(';'));
    for (const QString &piece : pieces) {
        const QStringList parts = piece.split(QLatin1Char(':'));
        // Skips the empty piece after a trailing ";" and also any declaration whose value holds a
        // further colon.
        if (parts.size() != 2)
            continue;
        const QString property = trimmed(parts[0]).toLower();
        const QString v = trimmed(parts[1]);
        std::optional<QString> written;
        if (property == QLatin1String("color") || property == QLatin1String("background-color")) {
            // The value can be written as it stands: it is already trimmed, and the style pattern
            // lets no quotes into it, so cssColor() would return the same text.
            if (cssColor(v))
                written = v;
        } else if (property == QLatin1String("font-size")) {
            // Dropping "px" first makes "12 px" acceptable: "12 " is trimmed by cssSize(), which
            // adds the unit back. Other units stay and are checked there.
            QString bare = v;
            bare.remove(QLatin1String("px"));
            written = cssSize(bare);
        } else if (property == QLatin1String("font-weight")) {
            if (weight.match(v).hasMatch())
                written = v;
        } else if (property == QLatin1String("font-style")) {
            if (style.match(v).hasMatch())
                written = v;
        } else if (property == QLatin1String("text-decoration")) {
            if (decoration.match(v).hasMatch())
                written = v;
        }
        if (written)
            accepted.append(property + QLatin1String(": ") + *written);
    }
    return accepted.join(QLatin1String("; "));
}

QString trimNewlines(const QString &text)
{
    QString out = text;
    if (out.startsWith(QLatin1String("\r\n")))
        out.remove(0, 2);
    else if (out.startsWith(QLatin1Char('\n')))
        out.remove(0, 1);
    // The two-character break is tested first, since chopping only the "\n" would leave a stray
    // "\r" at the end.
    if (out.endsWith(QLatin1String("\r\n")))
        out.chop(2);
    else if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

// Takes away one break on each side of a block tag, which starts a new line anyway: "a<br/><ul>"
// becomes "a<ul>". Of two breaks in a row only the one touching the tag goes, so a deliberate
// empty line survives.
QString tidyBreaks(const QString &html)
{
    if (!html.contains(QLatin1String("<br/>")))
        return html;
    // The lookahead leaves the block tag unconsumed, and the character required after the name
    // stops "<p" from matching a longer name that merely begins with it.
    static const QRegularExpression before(QStringLiteral("<br/>(?=<") + kBlockTags +
                                           QStringLiteral("[\\s/>])"));
    static const QRegularExpression after(QStringLiteral("(<") + kBlockTags +
                                          QStringLiteral("(?:\\s[^>]*)?/?>)<br/>"));
    QString out = html;
    out.replace(before, QString());
    out.replace(after, QStringLiteral("\\1"));
    return out;
}

// Both arguments are kept as references, so the tree and the function must outlive the emitter.
Emitter::Emitter(const Tree &tree, const BbCodeDownloadBase &downloadBase)
    : m_tree(tree)
    , m_downloadBaseFn(downloadBase)
{}

// The optional tells "not asked yet" from an empty answer, so an empty prefix is remembered too
// and the function is not called again.
const QString &Emitter::downloadBase()
{
    if (!m_downloadBase)
        m_downloadBase = m_downloadBaseFn ? m_downloadBaseFn() : QString();
    return *m_downloadBase;
}

// How many elements are open at this point of the output. Each check against the limit goes
// through here, so both kinds of tag use up the same allowance.
int Emitter::depth() const
{
    return m_depth + int(m_legacyOpen.size());
}

QString Emitter::write()
{
    m_out.clear();
    m_stack.clear();
    // The root frame opens no element: its closing text is empty and its depth 0.
    m_stack.push_back(Frame{0});
    while (!m_stack.empty()) {
        Frame &frame = m_stack.back();
        const Node &node = m_tree.at(frame.node);
        if (frame.next >= node.children.size()) {
            if (frame.depth > 0) {
                // Legacy tags left open inside this element are closed before its own end tag. For
                // "[i]<b>x[/i]" this writes "</b>" and then "</i>". Frames that wrote no element
                // skip this, as their legacy tags belong to the element around them.
                while (m_legacyOpen.size() > frame.legacyMark) {
                    m_out += QLatin1String("</") + m_legacyOpen.back() + QLatin1Char('>');
                    m_legacyOpen.pop_back();
                }
            }
            m_out += frame.closing;
            m_depth -= frame.depth;
            m_stack.pop_back();
            continue;
        }
        // The child index advances before the child is handled, so the walk resumes at the next
        // sibling when that child's frame is popped.
        const int child = node.children[frame.next++];
        const Node &c = m_tree.at(child);
        if (!c.isTag) {
            // Text directly inside a list, such as the line breaks between items, is left out;
            // child tags are still walked.
            if (!frame.dropText)
                text(c.text);
            continue;
        }
        Frame next{child};
        const size_t scope = frame.legacyMark;
        // The new frame is not on the stack while open() runs. A false return means the tag was
        // written whole, and no frame is needed.
        if (open(child, next)) {
            // An element starts a new scope at the current count of open legacy tags. A tag
            // written as literal text opens none, so it passes on the scope of the element around
            // it.
            next.legacyMark = next.depth > 0 ? m_legacyOpen.size() : scope;
            m_depth += next.depth;
            m_stack.push_back(std::move(next));
        }
    }
    return tidyBreaks(m_out);
}

// The opening is repeated as typed, but the closing is rebuilt from the lower-cased name:
// "[SIZE=big]x[/SIZE]" comes out as "[SIZE=big]x[/size]". Depth 0 keeps it from counting against
// the limit.
void Emitter::literal(const Node &tag, Frame &frame)
{
    m_out += escape(tag.opening);
    frame.closing = escape(QString(QLatin1String("[/") + tag.name + QLatin1Char(']')));
    frame.depth = 0;
}

void Emitter::chipLink(const Node &tag, const QString &href, Frame &frame)
{
    m_out +=
        QLatin1String("<a class=\"chip\" href=\"") + escapeAttribute(href) + QLatin1String("\">");
    frame.closing = QStringLiteral("</a>");
    frame.depth = 1;
    (void)tag;
}

// Writes the whole element and leaves the closing text empty, or falls back to literal() when
// there is no address. open() tells the two apart by that closing text.
void Emitter::image(const Node &tag, int index, Frame &frame)
{
    const QStringList parts = tokens(tag.value);
    if (parts.isEmpty()) {
        literal(tag, frame);
        return;
    }
    QString source;
    // "img" addresses are always put below the download base. For "imgsrc" only one that starts
    // with "/" is; others are used as written.
    if (tag.name == QLatin1String("img"))
        source = downloadBase() + QLatin1Char('/') + parts[0];
    else if (parts[0].startsWith(QLatin1Char('/')))
        source = downloadBase() + parts[0];
    else
        source = parts[0];
    static const QRegularExpression size(QStringLiteral("^(width|height)=([0-9]{1,5})\\z"));
    m_out += QLatin1String("<img src=\"") + escapeAttribute(source) + QLatin1String("\" alt=\"") +
             escapeAttribute(m_tree.textOf(index)) + QLatin1Char('"');
    // The words after the address count only if they are a plain width or height, so "width=300"
    // becomes an attribute and anything else is dropped.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QRegularExpressionMatch m = size.match(parts[i]);
        if (m.hasMatch())
            m_out += QLatin1Char(' ') + m.captured(1) + QLatin1String("=\"") + m.captured(2) +
                     QLatin1Char('"');
    }
    m_out += QLatin1String(" />");
}

// Each branch either fills the frame and returns true, so that write() visits the children and
// adds the closing text, or writes everything itself and returns false. A new branch that nests
// more than one element must check room for it.
bool Emitter::open(int index, Frame &frame)
{
    const Node &tag = m_tree.at(index);
    const QString &name = tag.name;
    // With 256 elements open, room is 0 and even a single element would go past the limit.
    const int room = kBbCodeMaxDepth - depth();
    if (room < 1) {
        // These have no content and no end tag, so literal() would add a closing text that was
        // never typed.
        if (tag.name == QLatin1String("br") || tag.name == QLatin1String("hr")) {
            m_out += escape(tag.opening);
            return false;
        }
        literal(tag, frame);
        return true;
    }
    auto element = [&](const QString &openTag, const QString &closeTag) {
        m_out += openTag;
        frame.closing = closeTag;
        frame.depth = 1;
        return true;
    };

    if (name == QLatin1String("b") || name == QLatin1String("i") || name == QLatin1String("u") ||
        name == QLatin1String("s") || isHeading(name) || name == QLatin1String("blockquote"))
        return element(QLatin1Char('<') + name + QLatin1Char('>'),
                       QLatin1String("</") + name + QLatin1Char('>'));
    if (name == QLatin1String("ul") || name == QLatin1String("ol")) {
        // Set only once the list is really written; a list turned into literal text keeps the text
        // between its items.
        frame.dropText = true;
        // "[ol=5]" starts at 5 and "[ol=0x10]" at 16, always written in decimal; a refused value
        // gives a list without a start.
        const std::optional<qint64> start =
            name == QLatin1String("ol") ? listStart(tag.value) : std::nullopt;
        if (start)
            return element(QLatin1String("<ol start=\"") + QString::number(*start) +
                               QLatin1String("\">"),
                           QStringLiteral("</ol>"));
        return element(QLatin1Char('<') + name + QLatin1Char('>'),
                       QLatin1String("</") + name + QLatin1Char('>'));
    }
    if (name == QLatin1String("*"))
        return element(QStringLiteral("<li>"), QStringLiteral("</li>"));
    if (name == QLatin1String("br")) {
        m_out += QLatin1String("<br/>");
        return false;
    }
    if (name == QLatin1String("hr")) {
        m_out += QLatin1String("<hr/>");
        return false;
    }
    // Without an address the link's own text serves as one. The children are visited either way,
    // so that text is also what the reader sees.
    if (name == QLatin1String("url")) {
        const QString href =
            tag.value && !tag.value->isEmpty() ? *tag.value : trimmed(m_tree.textOf(index));
        return element(QLatin1String("<a href=\"") + escapeAttribute(href) + QLatin1String("\">"),
                       QStringLiteral("</a>"));
    }
    if (name == QLatin1String("color") || name == QLatin1String("bg") ||
        name == QLatin1String("size")) {
        const std::optional<QString> css =
            !tag.value
                ? std::nullopt
                : (name == QLatin1String("size") ? cssSize(*tag.value) : cssColor(*tag.value));
        if (!css) {
            literal(tag, frame);
            return true;
        }
        const QLatin1String property = name == QLatin1String("color") ? QLatin1String("color: ")
                                       : name == QLatin1String("bg")
                                           ? QLatin1String("background-color: ")
                                           : QLatin1String("font-size: ");
        return element(QLatin1String("<span style=\"") + escapeAttribute(QString(property + *css)) +
                           QLatin1String("\">"),
                       QStringLiteral("</span>"));
    }
    if (name == QLatin1String("span")) {
        const QString style = spanStyle(tag.value.value_or(QString()));
        if (style.isEmpty())
            return element(QStringLiteral("<span>"), QStringLiteral("</span>"));
        return element(QLatin1String("<span style=\"") + escapeAttribute(style) +
                           QLatin1String("\">"),
                       QStringLiteral("</span>"));
    }
    if (name == QLatin1String("img") || name == QLatin1String("imgsrc")) {
        image(tag, index, frame);
        // An empty closing text means the image was written whole and its children, already used
        // as the alternative text, must not be visited.
        return !frame.closing.isEmpty();
    }
    if (name == QLatin1String("actor") || name == QLatin1String("event") ||
        name == QLatin1String("chat") || name == QLatin1String("user") ||
        name == QLatin1String("file")) {
        const QString id = firstToken(tag.value);
        if (id.isEmpty()) {
            literal(tag, frame);
            return true;
        }
        QString href;
        if (name == QLatin1String("user"))
            href = QLatin1String("zel-user:") + id;
        else if (name == QLatin1String("file"))
            href = downloadBase() + QLatin1Char('/') + id;
        else
            href = QLatin1String("zel-actor:") + id;
        chipLink(tag, href, frame);
        return true;
    }
    if (name == QLatin1String("smarttag")) {
        // The "#" is added only when the text does not start with one: "news" and "#news" both
        // show as "#news".
        const QString t = m_tree.textOf(index);
        m_out += QLatin1String("<span class=\"chip\">") +
                 (t.startsWith(QLatin1Char('#')) ? QString() : QStringLiteral("#")) + escape(t) +
                 QLatin1String("</span>");
        return false;
    }
    if (name == QLatin1String("graph") || name == QLatin1String("graphlayer") ||
        name == QLatin1String("application") || name == QLatin1String("quote"))
        return element(QStringLiteral("<span class=\"chip\">"), QStringLiteral("</span>"));
    if (name == QLatin1String("code")) {
        // This writes two nested elements, "pre" and "code", so one free level is not enough.
        if (room < 2) {
            literal(tag, frame);
            return true;
        }
        m_out += QLatin1String("<pre>");
        const QString language = trimmed(tag.value.value_or(QString()));
        if (!language.isEmpty())
            m_out += QLatin1String("<span class=\"code-lang\">") + escape(language) +
                     QLatin1String("</span><br/>");
        m_out += QLatin1String("<code>") + escape(trimNewlines(m_tree.textOf(index))) +
                 QLatin1String("</code></pre>");
        return false;
    }
    if (name == QLatin1String("icode")) {
        m_out += QLatin1String("<code>") + escape(m_tree.textOf(index)) + QLatin1String("</code>");
        return false;
    }
    if (name == QLatin1String("md")) {
        // The wrapping "div" uses one level and the converter gets what is left. No result makes
        // the tag literal, and its content then goes through text().
        const std::optional<QString> html = markdownToHtml(trimmed(m_tree.textOf(index)), room - 1);
        if (!html) {
            literal(tag, frame);
            return true;
        }
        m_out += QLatin1String("<div class=\"md\">") + *html + QLatin1String("</div>");
        return false;
    }
    // Catches names without a branch above: one added to tagClassOf() but not here would show up
    // as typed.
    literal(tag, frame);
    return true;
}

void Emitter::text(QStringView t)
{
    // Turns each line break into "<br/>" and drops a "\r" standing right before it; a "\r"
    // elsewhere stays in the text.
    auto plain = [this](QStringView s) {
        qsizetype i = 0;
        while (i < s.size()) {
            const qsizetype nl = s.indexOf(QLatin1Char('\n'), i);
            if (nl < 0) {
                m_out += escape(s.mid(i));
                return;
            }
            qsizetype end = nl;
            if (end > i && s[end - 1] == QLatin1Char('\r'))
                --end;
            m_out += escape(s.mid(i, end - i));
            m_out += QLatin1String("<br/>");
            i = nl + 1;
        }
    };
    if (!t.contains(QLatin1Char('<'))) {
        plain(t);
        return;
    }
    const QRegularExpression &re = legacyHtmlRe();
    qsizetype pos = 0;
    // Whatever lies between the matches goes through plain(), so a "<" that is not part of a
    // listed tag is escaped.
    QRegularExpressionMatchIterator it = re.globalMatch(t);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        plain(t.mid(pos, m.capturedStart(0) - pos));
        legacy(m.capturedView(0));
        pos = m.capturedEnd(0);
    }
    plain(t.mid(pos));
}

void Emitter::legacy(QStringView tag)
{
    // Blanks go and letters are lowered, so "<BR />" becomes "<br/>", one spelling for the
    // comparisons below.
    QString lowered;
    lowered.reserve(tag.size());
    for (QChar c : tag) {
        if (!isSpace(c))
            lowered += c.toLower();
    }
    if (lowered == QLatin1String("<br>") || lowered == QLatin1String("<br/>")) {
        if (depth() >= kBbCodeMaxDepth) {
            m_out += escape(tag);
            return;
        }
        // Both spellings are written as "<br/>", the only form tidyBreaks() looks for.
        m_out += QLatin1String("<br/>");
        return;
    }
    const bool closing = lowered.startsWith(QLatin1String("</"));
    QString name = lowered.mid(closing ? 2 : 1);
    // Cuts the ">" and then a possible "/", leaving the bare name. "<b/>" therefore counts as
    // opening "b", as HTML parsers ignore that slash on such elements.
    name.chop(1);
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    if (closing) {
        // Only a tag opened inside the innermost element closes here; the
        // closing tag of one from outside passes through as written.
        const auto scope = qsizetype(m_stack.back().legacyMark);
        for (qsizetype i = qsizetype(m_legacyOpen.size()) - 1; i >= scope; --i) {
            if (m_legacyOpen[size_t(i)] == name) {
                // Tags opened after the matching one leave the record with it: with "b" and "i"
                // open, "</b>" clears both.
                m_legacyOpen.resize(size_t(i));
                break;
            }
        }
        m_out += lowered;
        return;
    }
    if (depth() >= kBbCodeMaxDepth) {
        m_out += escape(tag);
        return;
    }
    m_out += lowered;
    // These two take no content and stay off the record; recorded, they would use up depth and get
    // an end tag.
    if (name != QLatin1String("br") && name != QLatin1String("hr"))
        m_legacyOpen.push_back(name);
}

} // namespace zel::bbcode
