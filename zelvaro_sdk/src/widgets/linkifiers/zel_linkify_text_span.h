#pragma once

#include "widgets/linkifiers/zel_linkifiers.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTextLayout>

namespace zel {

// How linkified text looks: the link colour of the theme.
struct ZelLinkStyle
{
    QColor linkColor;
};

// A linkified text as plain text plus format ranges, the one form that both
// the message rows (a QTextLayout) and the rich-text view use. Links carry the
// link colour, no underline and an anchor; user and event links are preceded
// by a glyph slot: one no-break space whose room the view paints the profile
// or calendar glyph into (16 px plus 2 px of space). Only the text is a link.
struct ZelLinkifiedText
{
    enum class Glyph { profile, calendar };
    struct GlyphSlot
    {
        qsizetype position;
        Glyph glyph;
    };
    struct Link
    {
        qsizetype start;
        qsizetype length;
        LinkElement element;
    };

    QString text;
    QList<QTextLayout::FormatRange> formats;
    QList<GlyphSlot> glyphs;
    QList<Link> links;

    // The link at a position of the text, if any.
    const Link *linkAt(qsizetype position) const;
};

// The text property of link formats holding the linkifier's kind
// (LinkElement::Kind as an int), so a view can tell them from other anchors.
inline constexpr int kLinkKindProperty = 0x100100;
inline constexpr int kGlyphAdvancePx = 18;
inline constexpr int kGlyphSizePx = 16;

ZelLinkifiedText zelLinkifyTextSpan(const QString &text, const ZelLinkStyle &style);

// The address a link opens: "zel-user:" + id for users, "zel-actor:" +
// reference for events and actors, else the link's target.
QString linkHref(const LinkElement &element);

} // namespace zel
