#pragma once

#include <QString>

#include <optional>
#include <vector>

// The parse tree of the message markup and the parser that builds it; private
// to the markup conversions (core/text).
namespace zel::bbcode {

// White space as the markup defines it: the ASCII controls, the blank and the
// Unicode spaces (no-break, ideographic, line and paragraph separators, BOM).
bool isSpace(QChar c);
QString trimmed(QStringView text);
// A regular-expression character class of those characters, without brackets.
const QString &spaceClass();

// One node: a tag (name in lower case, optional value, the opening tag as
// written, ordered children) or a run of literal text. Nodes live in one
// arena per conversion and refer to each other by index, so no step of
// building, reading or freeing a tree recurses.
struct Node
{
    bool isTag = false;
    QString name;
    std::optional<QString> value;
    QString opening;
    QString text;
    std::vector<int> children;
};

struct Tree
{
    std::vector<Node> nodes; // nodes[0] is the root
    const Node &root() const { return nodes.front(); }
    const Node &at(int index) const { return nodes[size_t(index)]; }
    // The raw concatenation of all text below a tag.
    QString textOf(int index) const;
};

enum class TagClass { none, container, verbatim, voidTag, listItem };
TagClass tagClassOf(const QString &lowerName);

// One left-to-right pass over the source with an explicit stack of open tags.
// The stack never holds more than kBbCodeMaxDepth tags: a tag that would open
// deeper stays literal text.
class Parser
{
public:
    explicit Parser(const QString &source);
    Tree parse();

private:
    int addNode(Node node);
    void appendText(int parent, QStringView text);
    void appendTag(int parent, int child);
    void unwindTop();
    qsizetype findVerbatimClose(const QString &name, qsizetype from);

    const QString &m_source;
    QString m_folded;
    bool m_hasFolded = false;
    Tree m_tree;
    std::vector<int> m_stack;
    // Per verbatim name: a position from which no closing tag exists.
    std::vector<std::pair<QString, qsizetype>> m_noCloseFrom;
};

} // namespace zel::bbcode
