#pragma once

#include <QFont>
#include <QStaticText>
#include <QString>

namespace zel {

// A single line of plain text shaped once for a font: its glyphs placed, ready to
// draw without shaping again, and its advance.
struct ZelShapedText
{
    QStaticText text;
    int advance = 0;          // QFontMetrics::horizontalAdvance of the text
    qreal exactAdvance = 0;   // QFontMetricsF::horizontalAdvance: whether it fits a width
};

// The shaped line for the text in the font, shared by every view of the thread. Rows of
// a list repeat the same short texts (senders' names, times): each is shaped once,
// not once per row and paint. Holds a few hundred texts; the oldest go first.
ZelShapedText zelShapedText(const QString &text, const QFont &font);

} // namespace zel
