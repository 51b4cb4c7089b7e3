#pragma once

#include <QString>
#include <Qt>

class QLabel;

namespace zel {

// Texts in mirrored rows. A text reads in its own direction, taken from its
// first strong character (a Latin preview keeps its full stop at the end in
// an Arabic row), and starts at the row's leading edge, beside the avatar or
// icon; numbers use the digits of the language in force, as times do.

// The direction of the text's first strong character; the fallback when it
// has none (digits and punctuation only).
Qt::LayoutDirection zelOwnDirection(const QString &text, Qt::LayoutDirection fallback);

// The absolute horizontal alignment of a row's leading edge.
Qt::Alignment zelLeadingEdge(Qt::LayoutDirection row);

enum class TextEdge { leading, trailing };

// A plain label that reads in its text's direction and sits at the leading
// (or trailing) edge of the row it is in, after its parent's direction, not
// its text's: a Latin name stays beside the avatar of a mirrored row. Its
// vertical alignment stays. It keeps following: a new text, a new parent and
// the row turning round (a language switch) are taken before the next paint.
void zelFollowText(QLabel *label, TextEdge edge = TextEdge::leading);

// The text with its ASCII digits written in the digits of the formatting
// locale in force (Arabic-Indic in Arabic, Latin in English).
QString zelLocaleDigits(const QString &text);

} // namespace zel
