/*
 * Makes variants of a text style and turns a style into a QFont. Each with... method copies the
 * style and changes one field, so calls can be chained and the style they start from stays as it
 * was.
 */
#include "zel_text_theme.h"

#include "zel_fonts.h"

namespace zel {

ZelTextStyle ZelTextStyle::withWeight(int w) const
{
    ZelTextStyle s = *this;
    s.weight = w;
    return s;
}

ZelTextStyle ZelTextStyle::withColor(ZelColor c) const
{
    ZelTextStyle s = *this;
    s.color = c;
    return s;
}

ZelTextStyle ZelTextStyle::withSize(double v) const
{
    ZelTextStyle s = *this;
    s.size = v;
    return s;
}

ZelTextStyle ZelTextStyle::withHeight(double h) const
{
    ZelTextStyle s = *this;
    s.height = h;
    return s;
}

ZelTextStyle ZelTextStyle::withLetterSpacing(double spacing) const
{
    ZelTextStyle s = *this;
    s.letterSpacing = spacing;
    return s;
}

QFont ZelTextStyle::font() const
{
    // Emoji that "Inter" has no glyph for come from the colour emoji family.
    QFont f;
    f.setFamilies(ZelFonts::families());
    // setPixelSize() accepts only sizes above zero, so a size of 0.4, which rounds to 0, becomes 1
    // px; 13.6 becomes 14.
    f.setPixelSize(qMax(1, qRound(size)));
    f.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The pointers lead into this theme's own members, so the array must not be used after the theme
// is gone.
std::array<const ZelTextStyle *, 15> ZelTextTheme::all() const
{
    return {&displayLarge,  &displayMedium, &displaySmall, &headlineLarge, &headlineMedium,
            &headlineSmall, &titleLarge,    &titleMedium,  &titleSmall,    &bodyLarge,
            &bodyMedium,    &bodySmall,     &labelLarge,   &labelMedium,   &labelSmall};
}

QString zelFontFamily()
{
    return QStringLiteral("Inter");
}

} // namespace zel
