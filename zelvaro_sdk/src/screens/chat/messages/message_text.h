#pragma once

#include "widgets/linkifiers/zel_linkify_text_span.h"

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <optional>

class QPainter;

namespace zel {

// The plain path of a message text: the linkified spans of the trimmed text
// ("[br]" read as a line break) laid out with one QTextLayout in the text's
// own direction. The layout is kept for the width it was last made for, so
// asking for the same width again costs nothing; the rich path (formatting
// tags) is a child view of the row instead.
class MessageText
{
public:
    MessageText(const QString &description, const ZelLinkStyle &style, QFont font,
                Qt::LayoutDirection surrounding);

    // The text as laid out (the spans' plain text) and its links.
    const ZelLinkifiedText &spans() const { return m_spans; }
    Qt::LayoutDirection direction() const { return m_direction; }
    bool isEmpty() const { return m_spans.text.isEmpty(); }

    // Lays the text out for a width (no work when it is the current one).
    void layoutFor(int width);
    int width() const { return m_width; }
    // After layoutFor: the height and the widest line.
    int height() const { return m_height; }
    int naturalWidth() const { return m_natural; }
    int lineCount() const;
    const QTextLayout *layout() const { return m_layout.get(); }

    // Paints the text with its top left at origin, inside a box of the given
    // width (lines of a right-to-left text align to its right edge).
    void paint(QPainter &painter, const QPointF &origin, const QColor &textColor,
               const QColor &glyphColor) const;
    // The link under a point relative to the text's top left, if any.
    const ZelLinkifiedText::Link *linkAt(const QPointF &point) const;
    // The rectangle of the first character of a link, relative to the text
    // (for tests that tap it).
    QRectF linkRect(qsizetype start) const;
    // The bounds of a stretch of the text over all the lines it covers,
    // relative to the text (what a screen reader outlines for a link).
    QRectF rangeBounds(qsizetype start, qsizetype length) const;

    // How many layouts all message texts have made (benchmarks count them).
    static quint64 layoutsMade();

private:
    ZelLinkifiedText m_spans;
    Qt::LayoutDirection m_direction;
    QFont m_font;
    std::unique_ptr<QTextLayout> m_layout;
    int m_width = -1;
    int m_height = 0;
    int m_natural = 0;
};

// The text that the plain path shows: trimmed, with "[br]" as a line break.
QString messagePlainSource(const QString &description);

} // namespace zel
