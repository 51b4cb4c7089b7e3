/*
 * Draws a rounded square with the first letter of a text, coloured by that letter. The fill and
 * the letter colour both derive from colorFor, so equal letters look alike within a theme.
 */
#include "letter_avatar.h"

#include <QPainter>
#include <QTextBoundaryFinder>

namespace zel {

QString avatarLetter(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // Cutting at a grapheme boundary keeps a combined accent or a multi-part emoji whole, where
    // taking one QChar would split it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

LetterAvatar::LetterAvatar(QString text, double size, QWidget *parent)
    : ZelWidget(parent)
    , m_text(std::move(text))
    , m_size(size)
{
    setFixedSize(qRound(size), qRound(size));
    setAccessibleName(m_text);
}

ZelColor LetterAvatar::colorFor(const ZelColors &colors, const QString &letter)
{
    // Only the first UTF-16 unit counts: "B" is 66, so a palette of 8 gives entry 2. An empty
    // letter takes entry 0.
    const int unit = letter.isEmpty() ? 0 : letter.at(0).unicode();
    return colors.avatarColors.at(size_t(unit) % colors.avatarColors.size());
}

ZelColor LetterAvatar::fillFor(const ZelColors &colors, const QString &letter, bool dark)
{
    return colorFor(colors, letter).withOpacity(dark ? 0.22 : 0.12);
}

ZelColor LetterAvatar::letterColorFor(const ZelColors &colors, const QString &letter)
{
    return ZelColor::lerp(colorFor(colors, letter), colors.textPrimary, 0.2);
}

QSize LetterAvatar::sizeHint() const
{
    return QSize(qRound(m_size), qRound(m_size));
}

void LetterAvatar::paintEvent(QPaintEvent *)
{
    const QString shown = letter();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fillFor(zel(), shown, isDark()).q());
    // Radius and font scale with the size: 40 gives a radius of 11.2 and 16.8 px text.
    const double radius = 0.28 * m_size;
    p.drawRoundedRect(QRectF(0, 0, m_size, m_size), radius, radius);
    const ZelTextStyle style = zelText().titleMedium.withSize(0.42 * m_size).withWeight(600);
    p.setFont(style.font());
    p.setPen(letterColorFor(zel(), shown).q());
    p.drawText(QRectF(0, 0, m_size, m_size), Qt::AlignCenter, shown);
}

} // namespace zel
