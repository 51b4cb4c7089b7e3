#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pxu {

// A BBCode text that needs no document to be shown: the text as the label
// component would show it (blanks folded, line breaks as "\n") and its bold,
// italic and underlined runs.
struct SimpleMarkup
{
    struct Run
    {
        int start = 0;
        int length = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool operator==(const Run &) const = default;
    };
    QString text;
    QList<Run> runs; // in order, only runs with a style
};

// The text of title when everything in it can be drawn by a painter: line
// breaks and [br], [b], the HTML tags b, i, u and br without attributes,
// the entities &amp; &lt; &gt; &quot; and decimal character references, and
// an "&" that begins no entity. None when it holds anything else (links,
// colours, sizes, images, other tags or entities, tags closed out of order):
// such a title needs the full renderer.
std::optional<SimpleMarkup> readSimpleMarkup(const QString &title);

} // namespace pxu
