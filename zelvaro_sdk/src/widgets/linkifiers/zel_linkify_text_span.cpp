/*
 * Flattens the elements of linkifyText() into one string and records formats, glyph slots and
 * links as offsets into it. linkAt() later maps such an offset back to its link.
 */
#include "widgets/linkifiers/zel_linkify_text_span.h"

#include <QTextCharFormat>

namespace zel {

// The range is half-open: a link with start 3 and length 4 covers 3 to 6, not 7. The pointer
// refers into links, so it dangles once that list changes.
const ZelLinkifiedText::Link *ZelLinkifiedText::linkAt(qsizetype position) const
{
    for (const Link &link : links) {
        if (position >= link.start && position < link.start + link.length)
            return &link;
    }
    return nullptr;
}

QString linkHref(const LinkElement &element)
{
    switch (element.kind) {
    case LinkElement::Kind::user:
        return QLatin1String("zel-user:") + element.target;
    case LinkElement::Kind::event:
        return QLatin1String("zel-actor:") + element.target;
    // Email targets already begin with "mailto:" and web targets with a scheme, so they need no
    // prefix.
    default:
        return element.target;
    }
}

ZelLinkifiedText zelLinkifyTextSpan(const QString &text, const ZelLinkStyle &style)
{
    ZelLinkifiedText out;
    for (const LinkElement &element : linkifyText(text)) {
        if (!element.isLink()) {
            out.text += element.text;
            continue;
        }
        if (element.kind == LinkElement::Kind::user || element.kind == LinkElement::Kind::event) {
            out.glyphs.append({out.text.size(), element.kind == LinkElement::Kind::user
                                                    ? ZelLinkifiedText::Glyph::profile
                                                    : ZelLinkifiedText::Glyph::calendar});
            // Added before start is taken, which keeps the slot outside the link:
            // "[user=42]Ann[/user]" alone gives a slot at 0 and a link at 1 with length 3.
            out.text += QChar(0x00A0);
        }
        QTextCharFormat format;
        format.setForeground(style.linkColor);
        format.setFontUnderline(false);
        format.setAnchor(true);
        format.setAnchorHref(linkHref(element));
        format.setProperty(kLinkKindProperty, int(element.kind));
        const qsizetype start = out.text.size();
        out.text += element.text;
        out.formats.append(QTextLayout::FormatRange{int(start), int(element.text.size()), format});
        out.links.append({start, element.text.size(), element});
    }
    return out;
}

} // namespace zel
