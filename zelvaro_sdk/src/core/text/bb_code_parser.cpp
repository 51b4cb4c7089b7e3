/*
 * Reads message markup into a tree of tag and text nodes in one forward pass. A stack holds the
 * indices of the open tags above the root, and new nodes go under its top entry. A closing tag
 * ends the nearest open tag of its name, and whatever was opened inside and not closed is folded
 * back into literal text. Content of verbatim tags is taken over unparsed up to its closing tag.
 * Positions of the next bracket, line break and missing closing tag are remembered between steps,
 * which keeps hostile input from causing repeated scans of the same text.
 */
#include "core/text/bb_code_parser.h"

#include "core/text/bb_code.h"

#include <QRegularExpression>
#include <QStringList>

namespace zel::bbcode {

// The listed characters each fit one UTF-16 unit, so testing single units is enough. The set
// includes U+FEFF, which Qt's own trimming leaves in place.
bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F ||
           u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

QString trimmed(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpace(text[start]))
        ++start;
    while (end > start && isSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start).toString();
}

// Gives the inside of a character class without its brackets, so that callers can join it with
// further characters, as the colour pattern does.
const QString &spaceClass()
{
    static const QString cls =
        QStringLiteral("\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
                       "\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
    return cls;
}

// Joins the text below a node in document order and leaves the tags out: "a[b]c[/b]d" gives "acd".
// An explicit stack is used, so deep trees do not use up the call stack.
QString Tree::textOf(int index) const
{
    QString out;
    std::vector<std::pair<int, size_t>> stack{{index, 0}};
    while (!stack.empty()) {
        auto &[node, next] = stack.back();
        const Node &n = at(node);
        if (!n.isTag) {
            out += n.text;
            stack.pop_back();
            continue;
        }
        if (next >= n.children.size()) {
            stack.pop_back();
            continue;
        }
        // The position must advance before the push: the push can move the stack's storage, after
        // which node and next no longer refer to anything valid.
        const int child = n.children[next++];
        stack.emplace_back(child, 0);
    }
    return out;
}

// Expects a lower-case name, since the comparisons are exact. The class decides how parse() treats
// the tag; a name accepted here also needs its branch in Emitter::open().
TagClass tagClassOf(const QString &name)
{
    static const QStringList containers{
        QStringLiteral("b"),          QStringLiteral("i"),          QStringLiteral("u"),
        QStringLiteral("s"),          QStringLiteral("h1"),         QStringLiteral("h2"),
        QStringLiteral("h3"),         QStringLiteral("h4"),         QStringLiteral("h5"),
        QStringLiteral("h6"),         QStringLiteral("ul"),         QStringLiteral("ol"),
        QStringLiteral("blockquote"), QStringLiteral("url"),        QStringLiteral("color"),
        QStringLiteral("bg"),         QStringLiteral("size"),       QStringLiteral("span"),
        QStringLiteral("img"),        QStringLiteral("imgsrc"),     QStringLiteral("actor"),
        QStringLiteral("event"),      QStringLiteral("chat"),       QStringLiteral("user"),
        QStringLiteral("graph"),      QStringLiteral("graphlayer"), QStringLiteral("application"),
        QStringLiteral("file"),       QStringLiteral("smarttag"),   QStringLiteral("quote")};
    if (name == QLatin1String("*"))
        return TagClass::listItem;
    if (name == QLatin1String("br") || name == QLatin1String("hr"))
        return TagClass::voidTag;
    if (name == QLatin1String("code") || name == QLatin1String("icode") ||
        name == QLatin1String("md"))
        return TagClass::verbatim;
    return containers.contains(name) ? TagClass::container : TagClass::none;
}

namespace {

// Group 1 is the slash, group 2 the name and group 3 the rest including its "=" or white space.
// Group 3 is absent for "[b]" but present for "[url=]", and parse() uses that difference.
const QRegularExpression &tagRe()
{
    static const QRegularExpression re(QStringLiteral("\\[(/?)([a-zA-Z][a-zA-Z0-9]*|\\*)((?:=|[") +
                                       spaceClass() + QStringLiteral("])[^\\]\\n]*)?\\]"));
    return re;
}

// True when the text from the "[" at bracket up to end is a tag's "/" and
// name and nothing else. Stops at the first character that is neither.
bool nameEndsAt(const QString &src, qsizetype bracket, qsizetype end)
{
    qsizetype q = bracket + 1;
    if (q < end && src[q] == QLatin1Char('/'))
        ++q;
    if (q < end && src[q] == QLatin1Char('*'))
        return q + 1 == end;
    const auto letter = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    };
    if (q >= end || !letter(src[q]))
        return false;
    for (++q; q < end; ++q)
        if (!letter(src[q]) && !(src[q] >= QLatin1Char('0') && src[q] <= QLatin1Char('9')))
            return false;
    return true;
}

} // namespace

Parser::Parser(const QString &source)
    : m_source(source)
{}

// Returns an index, which stays valid as the tree grows; a reference to a node may not survive the
// next call.
int Parser::addNode(Node node)
{
    m_tree.nodes.push_back(std::move(node));
    return int(m_tree.nodes.size() - 1);
}

// Text after text is merged into one node, so pieces added one by one, such as a lone "[" and what
// follows it, reach the emitter as a single run.
void Parser::appendText(int parent, QStringView text)
{
    if (text.isEmpty())
        return;
    std::vector<int> &children = m_tree.nodes[size_t(parent)].children;
    if (!children.empty() && !m_tree.nodes[size_t(children.back())].isTag) {
        m_tree.nodes[size_t(children.back())].text += text;
        return;
    }
    Node node;
    node.text = text.toString();
    const int index = addNode(std::move(node));
    // The parent is looked up again, because addNode() may have moved the nodes and left the
    // earlier reference dangling.
    m_tree.nodes[size_t(parent)].children.push_back(index);
}

void Parser::appendTag(int parent, int child)
{
    m_tree.nodes[size_t(parent)].children.push_back(child);
}

// The tag on top goes back to literal text in its parent: its opening text,
// then its children in place. List items close silently.
void Parser::unwindTop()
{
    // Needs an open tag above the root. That tag is its parent's last child, as everything added
    // since went into it or deeper, so dropping the last child below removes exactly this tag. In
    // "[b]x[i]y[/b]" the "i" is undone this way and "b" ends up with the single text "x[i]y".
    const int top = m_stack.back();
    m_stack.pop_back();
    const int parent = m_stack.back();
    if (m_tree.nodes[size_t(top)].name == QLatin1String("*"))
        return;
    m_tree.nodes[size_t(parent)].children.pop_back();
    // The children are taken out first, since appendText() may add a node and move the others. The
    // emptied tag stays in the node list, unreferenced, because erasing it would shift later
    // indices.
    std::vector<int> moved = std::move(m_tree.nodes[size_t(top)].children);
    m_tree.nodes[size_t(top)].children.clear();
    appendText(parent, m_tree.nodes[size_t(top)].opening);
    for (int child : moved) {
        if (m_tree.nodes[size_t(child)].isTag) {
            appendTag(parent, child);
        } else {
            const QString text = std::move(m_tree.nodes[size_t(child)].text);
            m_tree.nodes[size_t(child)].text.clear();
            appendText(parent, text);
        }
    }
}

// Returns where the closing tag begins, or -1. A failed search is remembered by name with its
// start: if none follows position 16, none follows position 40 either, so many unclosed "[code]"
// tags cost one search instead of one each. The name must be lower case, like the folded text.
qsizetype Parser::findVerbatimClose(const QString &name, qsizetype from)
{
    for (const auto &[known, noneFrom] : m_noCloseFrom) {
        if (known == name && from >= noneFrom)
            return -1;
    }
    // The folded copy is made on the first search only, and its positions are valid in the source
    // as well.
    if (!m_hasFolded) {
        m_folded = foldCase(m_source);
        m_hasFolded = true;
    }
    const qsizetype at =
        m_folded.indexOf(QLatin1String("[/") + name + QLatin1Char(']'), from, Qt::CaseSensitive);
    if (at < 0) {
        bool updated = false;
        for (auto &[known, noneFrom] : m_noCloseFrom) {
            if (known == name) {
                noneFrom = std::min(noneFrom, from);
                updated = true;
            }
        }
        if (!updated)
            m_noCloseFrom.emplace_back(name, from);
    }
    return at;
}

Tree Parser::parse()
{
    m_tree = Tree();
    Node root;
    // The root counts as a tag with an empty name, which no closing tag can match.
    root.isTag = true;
    addNode(std::move(root));
    m_stack.assign(1, 0);
    const QString &src = m_source;
    const QRegularExpression &re = tagRe();
    qsizetype p = 0;
    qsizetype closeAt = -1;
    qsizetype newlineAt = -1;
    qsizetype nextNewlineAt = -1;
    while (p < src.size()) {
        const qsizetype bracket = src.indexOf(QLatin1Char('['), p);
        if (bracket < 0) {
            appendText(m_stack.back(), QStringView(src).mid(p));
            break;
        }
        appendText(m_stack.back(), QStringView(src).mid(p, bracket - p));
        // A tag ends at the first "]" after its "[" and holds no line break but
        // the one that may follow its name (below).
        // The match runs over that window only: matching over the whole rest
        // of the text would check it again for every "[" (quadratic).
        if (closeAt < bracket) {
            // When nothing is found the text's size stands in, so later comparisons still hold and
            // the search is not repeated for each "[".
            closeAt = src.indexOf(QLatin1Char(']'), bracket);
            if (closeAt < 0)
                closeAt = src.size();
        }
        if (newlineAt < bracket) {
            newlineAt = src.indexOf(QLatin1Char('\n'), bracket);
            if (newlineAt < 0)
                newlineAt = src.size();
        }
        // One line break may stand right after the name, as the white space
        // that opens the attribute part ("[b\n]"); the part itself holds none.
        // Only the name right before a line break can reach past it, so each
        // line is matched over once more at most.
        bool window = closeAt < src.size() && closeAt < newlineAt;
        // A "]" exists but lies behind a line break, so the tag is still possible only if its name
        // ends right at that break.
        if (!window && closeAt < src.size() && nameEndsAt(src, bracket, newlineAt)) {
            if (nextNewlineAt <= newlineAt) {
                nextNewlineAt = src.indexOf(QLatin1Char('\n'), newlineAt + 1);
                if (nextNewlineAt < 0)
                    nextNewlineAt = src.size();
            }
            window = closeAt < nextNewlineAt;
        }
        QRegularExpressionMatch m;
        if (window) {
            m = re.match(QStringView(src).mid(bracket, closeAt - bracket + 1), 0,
                         QRegularExpression::NormalMatch,
                         QRegularExpression::AnchorAtOffsetMatchOption);
        }
        // Only the "[" becomes text and reading goes on right after it, so in "[[b]" the second
        // bracket can still open a tag.
        if (!m.hasMatch()) {
            appendText(m_stack.back(), QStringView(src).mid(bracket, 1));
            p = bracket + 1;
            continue;
        }
        const QStringView whole = m.capturedView(0);
        p = bracket + m.capturedEnd(0);
        const QString name = m.capturedView(2).toString().toLower();
        std::optional<QString> value;
        if (m.capturedStart(3) >= 0) {
            QStringView raw = m.capturedView(3);
            if (raw.startsWith(QLatin1Char('=')))
                raw = raw.mid(1);
            // "[url]" has no value and "[url=]" an empty one; the optional keeps the two apart.
            value = trimmed(raw);
        }
        const TagClass cls = tagClassOf(name);
        // The stack includes the root, so a size of 256 means 255 open tags and leaves space for
        // one more.
        const bool depthLeft = int(m_stack.size()) <= kBbCodeMaxDepth;

        if (!m.capturedView(1).isEmpty()) {
            qsizetype found = -1;
            // Searches from the innermost tag outward and stops before the root.
            for (qsizetype i = qsizetype(m_stack.size()) - 1; i > 0; --i) {
                if (m_tree.nodes[size_t(m_stack[size_t(i)])].name == name) {
                    found = i;
                    break;
                }
            }
            if (found < 0 || cls == TagClass::none) {
                appendText(m_stack.back(), whole);
                continue;
            }
            // Tags opened inside the one being closed go back to text first; the closed tag is
            // then only popped and keeps its place in the tree. A later "[/i]" for such an undone
            // tag finds nothing and stays literal.
            while (qsizetype(m_stack.size()) - 1 > found)
                unwindTop();
            m_stack.pop_back();
            continue;
        }

        auto newTag = [&]() {
            Node node;
            node.isTag = true;
            node.name = name;
            node.value = value;
            node.opening = whole.toString();
            return addNode(std::move(node));
        };

        switch (cls) {
        case TagClass::verbatim: {
            const qsizetype end = findVerbatimClose(name, p);
            // Without a closing tag only the opening becomes text; what follows is parsed as
            // ordinary markup.
            if (end < 0) {
                appendText(m_stack.back(), whole);
                break;
            }
            const int tag = newTag();
            Node content;
            content.text = src.mid(p, end - p);
            if (!content.text.isEmpty()) {
                const int text = addNode(std::move(content));
                m_tree.nodes[size_t(tag)].children.push_back(text);
            }
            appendTag(m_stack.back(), tag);
            // The 3 covers "[/" and "]": for "code" the closing tag is 4 + 3 = 7 long.
            p = end + name.size() + 3;
            break;
        }
        case TagClass::voidTag:
            appendTag(m_stack.back(), newTag());
            break;
        case TagClass::listItem: {
            // A new item ends the previous one only if that is the innermost open tag. In
            // "[ul][*][b]x[*]" the "b" is still open, so the second "[*]" is text inside it.
            if (m_stack.size() > 1 &&
                m_tree.nodes[size_t(m_stack.back())].name == QLatin1String("*"))
                m_stack.pop_back();
            const QString &top = m_tree.nodes[size_t(m_stack.back())].name;
            if ((top == QLatin1String("ul") || top == QLatin1String("ol")) &&
                int(m_stack.size()) <= kBbCodeMaxDepth) {
                const int item = newTag();
                m_tree.nodes[size_t(item)].value.reset();
                appendTag(m_stack.back(), item);
                m_stack.push_back(item);
            } else {
                appendText(m_stack.back(), whole);
            }
            break;
        }
        case TagClass::container:
            if (!depthLeft) {
                appendText(m_stack.back(), whole);
                break;
            }
            {
                const int tag = newTag();
                appendTag(m_stack.back(), tag);
                m_stack.push_back(tag);
            }
            break;
        case TagClass::none:
            // The whole match is text and reading resumes after its "]", so a "[" inside it is not
            // looked at again.
            appendText(m_stack.back(), whole);
            break;
        }
    }
    // Tags still open at the end were never closed: "[b]x" comes out as the plain text "[b]x".
    while (m_stack.size() > 1)
        unwindTop();
    return std::move(m_tree);
}

} // namespace zel::bbcode
