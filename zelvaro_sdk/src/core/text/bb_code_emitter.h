#pragma once

#include "core/text/bb_code.h"
#include "core/text/bb_code_parser.h"

#include <QString>

#include <optional>
#include <vector>

namespace zel::bbcode {

QString escape(QStringView text);
QString escapeAttribute(QStringView text);
// A colour value that passes the colour rule, trimmed and without its double quotes.
std::optional<QString> cssColor(const QString &value);
// A size value that passes the size rule, with its unit ("px" when it has none).
std::optional<QString> cssSize(const QString &value);
// The accepted declarations of a span tag's style attribute, joined by "; ".
QString spanStyle(const QString &value);
// One leading and one trailing line break removed.
QString trimNewlines(const QString &text);
// The "<br/>" next to block tags removed.
QString tidyBreaks(const QString &html);

// Writes the HTML of a parse tree, without recursion, keeping track of how
// deep the written elements nest (BBCode tags and legacy HTML tags alike).
class Emitter
{
public:
    Emitter(const Tree &tree, const BbCodeDownloadBase &downloadBase);
    QString write();

private:
    struct Frame
    {
        int node;
        size_t next = 0;
        QString closing;
        int depth = 0;         // elements this frame opened
        bool dropText = false; // ul and ol keep only their tags
        // The legacy tags open before the innermost element around this
        // frame's children; the ones above it close with that element.
        size_t legacyMark = 0;
    };

    const QString &downloadBase();
    // Writes a tag's opening; returns false when its children are not to be
    // visited (it was written whole).
    bool open(int index, Frame &frame);
    void literal(const Node &tag, Frame &frame);
    void text(QStringView text);
    void legacy(QStringView tag);
    void chipLink(const Node &tag, const QString &href, Frame &frame);
    void image(const Node &tag, int index, Frame &frame);
    int depth() const;

    const Tree &m_tree;
    const BbCodeDownloadBase &m_downloadBaseFn;
    std::optional<QString> m_downloadBase;
    QString m_out;
    std::vector<Frame> m_stack;
    int m_depth = 0;
    // Legacy HTML elements left open, by name. The ones opened inside a BBCode
    // element close with it: left open, the HTML5 parser would carry them
    // past the element's end (cloning it into each, the adoption agency),
    // and a run of such elements would nest ever deeper and grow its work.
    std::vector<QString> m_legacyOpen;
};

} // namespace zel::bbcode
