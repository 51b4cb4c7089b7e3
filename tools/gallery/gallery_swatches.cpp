/*
 * Paints the design tokens straight from the theme: colours, palettes and ramps on one sheet, text
 * styles on another, shadow levels on a third. Each class reports a fixed size and uses it as its
 * minimum, and its paintEvent places everything by hand with the same measures. The size and the
 * drawing steps therefore have to change together. Names are kept in tables beside the code and
 * matched to the tokens by position.
 */
#include "gallery_swatches.h"

#include "zel_paint.h"

#include <QPainter>

namespace zel::gallery {

namespace {
// Entry i names colour i + 1, so the order must follow the numbering of ZelColors and there must
// be at least kColorCount entries. The 37 names fill ten rows of four, the last one partly.
const char *const kColorNames[] = {
    "surface",        "textPrimary",    "scrim",         "surfaceSubtle",  "surfaceMuted",
    "surfaceBar",     "surfaceRaised",  "fieldFill",     "fieldHover",     "secondarySubtle",
    "secondaryMuted", "inverseSurface", "primarySubtle", "primaryMuted",   "surfaceSelected",
    "successSurface", "warningSurface", "dangerSurface", "surfaceOverlay", "selection",
    "hoverOverlay",   "pressedOverlay", "divider",       "border",         "borderStrong",
    "borderHover",    "controlBorder",  "transparent",   "textDisabled",   "textPlaceholder",
    "textSecondary",  "icon",           "textStrong",    "textInfo",       "textSuccess",
    "textWarning",    "textDanger"};
// Entry i names palette i + 1.
const char *const kPaletteNames[] = {"primary", "secondary", "success", "warning",
                                     "error",   "tertiary",  "neutral"};
constexpr int kWidth = 760;
} // namespace

TokenSwatches::TokenSwatches()
{
    setMinimumSize(sizeHint());
}

QSize TokenSwatches::sizeHint() const
{
    // Adds up to 1032: ten swatch rows of 44, two blocks of seven rows of 28, and room for
    // headings and the avatar row. The drawing ends at 988, so a new row needs a larger sum here.
    return QSize(kWidth, 40 + 10 * 44 + 40 + 7 * 28 + 40 + 7 * 28 + 40 + 40);
}

void TokenSwatches::paintEvent(QPaintEvent *)
{
    const ZelColors &c = zel();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZelTextStyle caption = zelText().labelSmall.withColor(c.textSecondary);
    const ZelTextStyle heading = zelText().titleSmall;
    // Sets font and pen on each call, since the captions drawn in between change both. The y given
    // is the text's baseline, not its top.
    auto title = [&](int y, const QString &text) {
        p.setFont(heading.font());
        p.setPen(heading.color.q());
        p.drawText(QPointF(16, y), text);
    };
    int y = 28;
    title(y, QStringLiteral("Colours"));
    y += 12;
    for (int i = 0; i < ZelColors::kColorCount; ++i) {
        // Fills four columns row by row. Colour index 5 gives column 1 and row 1, so its swatch is
        // at x = 16 + 184 = 200 and y = 40 + 44 = 84.
        const int col = i % 4;
        const int row = i / 4;
        const QRectF swatch(16 + col * 184, y + row * 44, 28, 28);
        zelPaintBox(p, swatch, 6, c.color(i + 1), c.divider);
        p.setFont(caption.font());
        p.setPen(caption.color.q());
        p.drawText(QPointF(swatch.right() + 8, swatch.top() + 12),
                   QStringLiteral("c%1 %2").arg(i + 1).arg(QLatin1String(kColorNames[i])));
        p.drawText(
            QPointF(swatch.right() + 8, swatch.top() + 26),
            QStringLiteral("%1").arg(c.color(i + 1).argb, 8, 16, QLatin1Char('0')).toUpper());
    }
    // Skips the ten swatch rows whatever the number of colours, so more than 40 colours would run
    // into the next heading.
    y += 10 * 44 + 28;
    title(y, QStringLiteral("Palettes (15 steps)"));
    y += 12;
    for (int i = 0; i < 7; ++i) {
        p.setFont(caption.font());
        p.setPen(caption.color.q());
        p.drawText(QPointF(16, y + i * 28 + 16), QLatin1String(kPaletteNames[i]));
        // Palette steps are counted from 1 while the loop counts from 0, hence at(s + 1). The
        // ramps below index their steps from 0.
        for (int s = 0; s < ZelStatusColors::kSize; ++s)
            zelPaintBox(p, QRectF(96 + s * 40, y + i * 28, 36, 22), 4, c.palette(i + 1).at(s + 1),
                        c.divider);
    }
    y += 7 * 28 + 28;
    title(y, QStringLiteral("Ramps (12 steps) and avatar colours"));
    y += 12;
    for (int i = 0; i < 7; ++i) {
        p.setFont(caption.font());
        p.setPen(caption.color.q());
        p.drawText(QPointF(16, y + i * 28 + 16), QStringLiteral("scale%1").arg(i + 1));
        for (int s = 0; s < 12; ++s)
            zelPaintBox(p, QRectF(96 + s * 40, y + i * 28, 36, 22), 4,
                        c.scale(i + 1).steps[size_t(s)]);
    }
    y += 7 * 28 + 8;
    // A radius of 14 on a box of 28 makes a circle.
    for (size_t i = 0; i < c.avatarColors.size(); ++i)
        zelPaintBox(p, QRectF(96 + double(i) * 40, y, 28, 28), 14, c.avatarColors[i]);
}

TypeScaleSheet::TypeScaleSheet()
{
    setMinimumSize(sizeHint());
}

QSize TypeScaleSheet::sizeHint() const
{
    return QSize(kWidth, 640);
}

void TypeScaleSheet::paintEvent(QPaintEvent *)
{
    // Matched by position to the styles returned by all(), so the order must agree and there must
    // be a name for each style.
    static const char *const names[] = {
        "displayLarge",  "displayMedium", "displaySmall", "headlineLarge", "headlineMedium",
        "headlineSmall", "titleLarge",    "titleMedium",  "titleSmall",    "bodyLarge",
        "bodyMedium",    "bodySmall",     "labelLarge",   "labelMedium",   "labelSmall"};
    QPainter p(this);
    double y = 16;
    const auto styles = zelText().all();
    for (size_t i = 0; i < styles.size(); ++i) {
        const ZelTextStyle &s = *styles[i];
        p.setFont(s.font());
        p.setPen(s.color.q());
        // Moves to the bottom of the line first, then draws with the baseline raised by 0.3 of the
        // font size to leave room for descenders. A size of 20 puts the baseline 6 above the
        // bottom.
        y += s.lineHeight();
        p.drawText(QPointF(16, y - s.size * 0.3), QStringLiteral("%1 %2/%3 The quick brown fox")
                                                      .arg(QLatin1String(names[i]))
                                                      .arg(s.size)
                                                      .arg(s.weight));
        y += 6;
    }
}

ShadowSheet::ShadowSheet()
{
    setMinimumSize(sizeHint());
}

QSize ShadowSheet::sizeHint() const
{
    // Gives 550. The last row of cards ends at 40 + 2 * 170 + 110 = 490, which leaves 60 for the
    // shadows below it.
    return QSize(kWidth, 3 * 170 + 40);
}

void ShadowSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZelTextStyle label = zelText().labelLarge;
    for (int i = 0; i < 9; ++i) {
        // Three cards to a row with gaps of 60 for the shadows. Index 5 is in column 2 and row 1,
        // at x = 520 and y = 210.
        const QRectF card(40 + (i % 3) * 240, 40 + (i / 3) * 170, 180, 110);
        // The shadow is painted first so that the card covers the part beneath it.
        paintBoxShadows(p, card, 16, zelShadows().level(i + 1));
        zelPaintBox(p, card, 16, zel().surfaceRaised);
        p.setFont(label.font());
        p.setPen(label.color.q());
        p.drawText(card, Qt::AlignCenter, QStringLiteral("level%1").arg(i + 1));
    }
}

} // namespace zel::gallery
