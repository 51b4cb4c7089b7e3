/*
 * Turns the token tables of one brightness into a complete theme, and a theme into what Qt's own
 * widgets need. build() picks the tables, maps tokens to scheme roles and theme fields, adds the
 * text and platform-style parts and attaches the token sets as extensions; light() and dark() each
 * keep one result. palette() and styleSheet() work from a finished theme, blended ones included,
 * and get its tokens through themeColors(). The state helpers hold nothing: they choose a colour
 * from the tokens and flags they are given.
 */
#include "zel_theme.h"

#include "zel_fonts.h"
#include "zel_theme_lerp.h"

namespace zel {

namespace {
constexpr ZelColor kBlack(0xFF000000);
constexpr ZelColor kWhite(0xFFFFFFFF);

// The values are matched by position to the fields of ZelTextStyle, so reordering those fields
// would silently swap numbers here. The closing 0 is the letter spacing.
ZelTextStyle style(double size, int weight, double height, ZelColor color)
{
    return ZelTextStyle{size, weight, height, color, 0};
}

// Alpha is written as a fraction with three decimals: 128 / 255 becomes 0.502. QString::number()
// uses a point whatever the user's locale, which the style sheet syntax needs.
QString css(ZelColor c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alpha() / 255.0, 'f', 3));
}

// Writes the same family list as ZelTextStyle::font(), each name in quotes so that names with
// spaces stay whole. Line height, letter spacing and colour are not written; the rules that use
// this set their own colour.
QString font(const ZelTextStyle &s)
{
    QStringList families;
    for (const QString &family : ZelFonts::families())
        families << QLatin1Char('"') + family + QLatin1Char('"');
    return QStringLiteral("font-family: %1; font-size: %2px; font-weight: %3;")
        .arg(families.join(QStringLiteral(", ")))
        .arg(qRound(s.size))
        .arg(s.weight);
}
} // namespace

// Every value other than dark selects the light table, here and in the two selectors that follow.
const ZelColors &ZelTheme::colorsFor(ZelBrightness b)
{
    return b == ZelBrightness::dark ? ZelColors::dark() : ZelColors::light();
}

const ZelShadows &ZelTheme::shadowsFor(ZelBrightness b)
{
    return b == ZelBrightness::dark ? ZelShadows::dark() : ZelShadows::light();
}

const ZelBackgrounds &ZelTheme::backgroundsFor(ZelBrightness b)
{
    return b == ZelBrightness::dark ? kZelBackgroundsDark : kZelBackgroundsLight;
}

ZelTextTheme ZelTheme::textTheme(const ZelColors &c)
{
    const ZelColor t = c.textPrimary;
    // Filled by position in the declaration order of ZelTextTheme, from displayLarge to
    // labelSmall. The three body styles have the looser 1.5 line height, so bodyLarge gets lines
    // of 16 * 1.5 = 24 px; bodySmall is the one style in the secondary text colour.
    return ZelTextTheme{
        style(40, 600, 1.25, t), style(32, 600, 1.25, t), style(28, 600, 1.25, t),
        style(28, 600, 1.25, t), style(24, 600, 1.25, t), style(20, 600, 1.25, t),
        style(18, 600, 1.25, t), style(16, 600, 1.25, t), style(14, 600, 1.25, t),
        style(16, 400, 1.5, t),  style(14, 400, 1.5, t),  style(12, 400, 1.5, c.textSecondary),
        style(14, 500, 1.25, t), style(12, 500, 1.25, t), style(10, 500, 1.25, t)};
}

AppThemeData ZelTheme::legacyFor(ZelBrightness b)
{
    const ZelColors &c = colorsFor(b);
    // By position: primary, surfaceSubtle, surfaceSelected. lerpAppThemeData() relies on the same
    // order.
    return AppThemeData{c.primary.fill, c.surfaceSubtle, c.surfaceSelected};
}

ZelCupertinoTheme ZelTheme::cupertino(ZelBrightness b)
{
    const ZelColors &c = colorsFor(b);
    const ZelTextStyle base = style(17, 400, 1.25, c.textPrimary);
    // By position: four colours, then the text, action, navigation title, large title and tab
    // label styles. They all derive from base and keep its 1.25 line height, so the large title
    // has lines of 32 * 1.25 = 40 px.
    return ZelCupertinoTheme{c.primary.fill,
                             c.primary.onFill,
                             c.surfaceBar,
                             backgroundsFor(b).base,
                             base,
                             base.withColor(c.primary.text),
                             base.withWeight(600),
                             base.withSize(32).withWeight(600),
                             base.withSize(10)};
}

// Reads nothing but the tables for b, so two calls with the same brightness give equal themes. A
// colour added to the scheme or the theme has to be set here and also listed in
// zel_theme_lerp.cpp, or it will jump instead of blending.
ZelThemeData ZelTheme::build(ZelBrightness b)
{
    const ZelColors &c = colorsFor(b);
    ZelThemeData t;
    ZelColorScheme &s = t.colorScheme;
    s.brightness = b;
    s.primary = c.primary.fill;
    s.onPrimary = c.primary.onFill;
    s.secondary = c.secondary.fill;
    s.onSecondary = c.secondary.onFill;
    s.error = c.error.fill;
    s.onError = c.error.onFill;
    s.tertiary = c.tertiary.fill;
    s.onTertiary = c.tertiary.onFill;
    s.primaryContainer = c.primary.container;
    s.onPrimaryContainer = c.primary.textStrong;
    // The fixed roles reuse the container tokens and so follow the brightness, like the other
    // roles.
    s.primaryFixed = c.primary.container;
    s.primaryFixedDim = c.primary.containerStrong;
    s.onPrimaryFixed = c.primary.textStrong;
    s.onPrimaryFixedVariant = c.primary.text;
    s.secondaryContainer = c.secondary.container;
    s.onSecondaryContainer = c.secondary.textStrong;
    s.tertiaryContainer = c.tertiary.container;
    s.onTertiaryContainer = c.tertiary.textStrong;
    s.errorContainer = c.error.container;
    s.onErrorContainer = c.error.textStrong;
    s.surface = c.surface;
    s.onSurface = c.textPrimary;
    // The scheme has more surface steps than there are tokens, so some roles share one:
    // surfaceMuted serves dim and container, surfaceRaised serves bright and lowest, and divider
    // serves highest and outlineVariant. Changing such a token moves all roles that share it.
    s.surfaceDim = c.surfaceMuted;
    s.surfaceContainer = c.surfaceMuted;
    s.surfaceBright = c.surfaceRaised;
    s.surfaceContainerLowest = c.surfaceRaised;
    s.surfaceContainerLow = c.surfaceSubtle;
    s.surfaceContainerHigh = c.fieldHover;
    s.surfaceContainerHighest = c.divider;
    s.outlineVariant = c.divider;
    s.onSurfaceVariant = c.textSecondary;
    s.outline = c.borderStrong;
    s.shadow = kBlack;
    s.scrim = c.scrim;
    s.inverseSurface = c.inverseSurface;
    // Text on the inverse surface takes the normal surface colour, the same pair that palette()
    // and styleSheet() use for tool tips.
    s.onInverseSurface = c.surface;
    s.inversePrimary = c.primary.accent;
    s.surfaceTint = c.transparent;

    t.textTheme = textTheme(c);
    t.primaryTextTheme = t.textTheme;
    t.scaffoldBackground = backgroundsFor(b).base;
    t.canvas = c.surface;
    t.card = c.surfaceRaised;
    t.divider = c.divider;
    t.hint = c.textDisabled;
    t.disabled = c.textDisabled.withOpacity(0.6);
    t.splash = c.pressedOverlay;
    t.highlight = c.transparent;
    t.hover = c.hoverOverlay;
    // Focus shares the hover overlay, in line with stateOverlay().
    t.focus = c.hoverOverlay;
    t.iconSize = 24;
    t.iconColor = c.icon;
    t.primaryIconColor = c.primary.onFill;
    t.cursor = c.primary.fill;
    t.selectionHandle = c.primary.fill;
    t.selection = c.selection;
    // Dark themes get stronger shadows, as a faint one would hardly show on a dark background.
    // lerpTheme() blends these numbers, so halfway from light to dark the dialog value is 0.34.
    t.dialogShadowAlpha = b == ZelBrightness::dark ? 0.5 : 0.18;
    t.popupShadowAlpha = b == ZelBrightness::dark ? 0.5 : 0.16;
    t.cupertino = cupertino(b);
    // Copies of the token sets travel with the theme, so that a blended theme can carry blended
    // tokens. extension() finds a set by its type, but operator== compares the list in order, so
    // keep the order fixed.
    t.extensions = {c, shadowsFor(b), legacyFor(b)};
    return t;
}

const ZelThemeData &ZelTheme::light()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. C++ makes the initialisation of a local static happen once even when threads race
    // for it.
    static const ZelThemeData theme = build(ZelBrightness::light);
    return theme;
}

const ZelThemeData &ZelTheme::dark()
{
    static const ZelThemeData theme = build(ZelBrightness::dark);
    return theme;
}

// Pressed is tested first because a control under the pointer is usually hovered as well. An empty
// result means no overlay is drawn; disabled and selected play no part, so a caller must handle
// them itself.
std::optional<ZelColor> ZelTheme::stateOverlay(const ZelColors &c, ZelStates s)
{
    if (s.pressed)
        return c.pressedOverlay;
    if (s.hovered || s.focused)
        return c.hoverOverlay;
    return std::nullopt;
}

// The first match wins: disabled, pressed, hovered, then the plain fill. A button that is both
// hovered and pressed gets fillPressed; focus and selection change nothing.
ZelColor ZelTheme::filledBackground(const ZelColors &c, ZelStates s)
{
    if (s.disabled)
        return c.surfaceMuted;
    if (s.pressed)
        return c.primary.fillPressed;
    if (s.hovered)
        return c.primary.fillHover;
    return c.primary.fill;
}

// Must test disabled just as filledBackground() does, so that the text colour belongs to the fill
// behind it.
ZelColor ZelTheme::filledForeground(const ZelColors &c, ZelStates s)
{
    return s.disabled ? c.textDisabled : c.primary.onFill;
}

ZelColor ZelTheme::outlinedBorder(const ZelColors &c, ZelStates s)
{
    return s.hovered ? c.borderHover : c.border;
}

ZelColor ZelTheme::outlinedBackground(const ZelColors &c, ZelStates)
{
    return c.surfaceRaised;
}

// When off, the track is the same whether or not the switch is disabled; the disabled look then
// comes from switchThumb() alone.
ZelColor ZelTheme::switchTrack(const ZelColors &c, bool on, bool disabled)
{
    if (!on)
        return c.borderStrong;
    return disabled ? c.primary.containerStrong : c.primary.fill;
}

ZelColor ZelTheme::switchThumb(const ZelColors &c, bool disabled)
{
    return disabled ? c.surfaceMuted : kWhite;
}

// Mixes two sources: the window background and the disabled text come from the theme's own fields,
// nearly everything else from its token colours.
QPalette ZelTheme::palette(const ZelThemeData &theme)
{
    const ZelColors &c = themeColors(theme);
    QPalette p;
    auto both = [&p](QPalette::ColorRole role, ZelColor color) {
        // All covers the active, inactive and disabled groups at once.
        p.setColor(QPalette::All, role, color.q());
    };
    both(QPalette::Window, theme.scaffoldBackground);
    both(QPalette::WindowText, c.textPrimary);
    both(QPalette::Base, c.fieldFill);
    both(QPalette::AlternateBase, c.surfaceSubtle);
    both(QPalette::ToolTipBase, c.inverseSurface);
    both(QPalette::ToolTipText, c.surface);
    both(QPalette::PlaceholderText, c.textPlaceholder);
    both(QPalette::Text, c.textPrimary);
    both(QPalette::Button, c.surfaceRaised);
    both(QPalette::ButtonText, c.textStrong);
    both(QPalette::BrightText, c.surface);
    both(QPalette::Highlight, c.selection);
    both(QPalette::HighlightedText, c.textPrimary);
    both(QPalette::Link, c.primary.text);
    both(QPalette::LinkVisited, c.primary.textStrong);
    both(QPalette::Light, c.surfaceRaised);
    both(QPalette::Midlight, c.divider);
    both(QPalette::Mid, c.border);
    both(QPalette::Dark, c.borderStrong);
    both(QPalette::Shadow, kBlack);
    // Has to come after the calls above, which also write the disabled group and would otherwise
    // overwrite these colours.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, theme.disabled.q());
    return p;
}

// Builds one sheet for a whole widget subtree. Where two matching rules weigh the same the later
// one wins, so the order of the blocks, and of the states within a block, matters. An attribute
// such as [zelFilled] and a state such as :hover count equally.
QString ZelTheme::styleSheet(const ZelThemeData &theme)
{
    const ZelColors &c = themeColors(theme);
    const ZelTextTheme &tt = theme.textTheme;
    QString s;
    s += QStringLiteral("QLabel { color: %1; }\n").arg(css(c.textPrimary));
    // The form of arg() with several strings fills all markers in one pass, so a percent sign
    // inside an inserted value is not taken for a marker.
    s += QStringLiteral("QToolTip { background: %1; color: %2; border: none; border-radius: 6px;"
                        " padding: 4px 8px; %3 }\n")
             .arg(css(c.inverseSurface), css(c.surface), font(tt.labelMedium));
    s += QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit { background: %1; color: %2;"
                        " border: none; border-radius: 10px; padding: 10px 12px;"
                        " selection-background-color: %3; %4 }\n")
             .arg(css(c.fieldFill), css(c.textPrimary), css(c.selection), font(tt.bodyLarge));
    s += QStringLiteral(
             "QLineEdit:hover, QTextEdit:hover, QPlainTextEdit:hover { background: %1; }\n")
             .arg(css(c.fieldHover));
    // Weighs the same as the hover rule but sets the border rather than the background, so a
    // focused field under the pointer shows both.
    s += QStringLiteral("QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus {"
                        " border: 1.5px solid %1; }\n")
             .arg(css(c.primary.accent));
    // The extra attribute makes these rules outweigh the plain field and focus rules. Qt matches
    // property selectors when a widget is polished, so code that changes zelError on a visible
    // field must have it polished again; the same goes for the button properties below.
    s += QStringLiteral("QLineEdit[zelError=\"true\"] { border: 1px solid %1; }\n"
                        "QLineEdit[zelError=\"true\"]:focus { border: 1.5px solid %2; }\n")
             .arg(css(c.error.border), css(c.error.accent));
    // min-height counts the content only: with 8 px padding above and below and the 1 px border, a
    // button is at least 28 + 16 + 2 = 46 px high.
    s += QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                        " border-radius: 12px; padding: 8px 16px; min-height: 28px; %4 }\n"
                        "QPushButton:hover { border-color: %5; }\n"
                        "QPushButton:disabled { color: %6; }\n")
             .arg(css(c.surfaceRaised), css(c.textStrong), css(c.border), font(tt.labelLarge),
                  css(c.borderHover), css(c.textDisabled));
    // Keep :pressed after :hover. Both match while the mouse button is down and they weigh the
    // same, so the later one decides, which gives the same result as filledBackground().
    s += QStringLiteral(
             "QPushButton[zelFilled=\"true\"] { background: %1; color: %2; border: none; }\n"
             "QPushButton[zelFilled=\"true\"]:hover { background: %3; }\n"
             "QPushButton[zelFilled=\"true\"]:pressed { background: %4; }\n"
             "QPushButton[zelFilled=\"true\"]:disabled { background: %5; color: %6; }\n")
             .arg(css(c.primary.fill), css(c.primary.onFill), css(c.primary.fillHover),
                  css(c.primary.fillPressed), css(c.surfaceMuted), css(c.textDisabled));
    // Two attributes weigh as much as one attribute with a state, so the plain danger rule, coming
    // later, beats the filled :hover, :pressed and :disabled rules. That is why the danger set
    // repeats every state; without its own :disabled rule a disabled button would stay in the
    // error colour.
    s += QStringLiteral(
             "QPushButton[zelFilled=\"true\"][zelDanger=\"true\"] { background: %1; color: %2; }\n"
             "QPushButton[zelFilled=\"true\"][zelDanger=\"true\"]:hover { background: %3; }\n"
             "QPushButton[zelFilled=\"true\"][zelDanger=\"true\"]:pressed { background: %4; }\n"
             "QPushButton[zelFilled=\"true\"][zelDanger=\"true\"]:disabled { background: %5;"
             " color: %6; }\n"
             "QPushButton[zelFlat=\"true\"] { background: transparent; border: none; color: %7; }\n"
             "QPushButton[zelFlat=\"true\"]:hover { background: %8; }\n")
             .arg(css(c.error.fill), css(c.error.onFill), css(c.error.fillHover),
                  css(c.error.fillPressed), css(c.surfaceMuted), css(c.textDisabled),
                  css(c.primary.text), css(c.hoverOverlay));
    // A filter chip: outlined, filled with the accent's container colour when on.
    s += QStringLiteral("QPushButton[zelChip=\"true\"] { background: %1; color: %2;"
                        " border: 1px solid %3; border-radius: 16px; padding: 4px 14px;"
                        " min-height: 24px; }\n"
                        "QPushButton[zelChip=\"true\"]:checked { background: %4; color: %5;"
                        " border-color: %4; }\n")
             .arg(css(c.surface), css(c.textPrimary), css(c.border), css(c.primary.container),
                  css(c.primary.textStrong));
    s += QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 12px;"
                        " padding: 4px; color: %3; %4 }\n"
                        "QMenu::item:selected { background: %5; border-radius: 8px; }\n")
             .arg(css(c.surfaceRaised), css(c.divider), css(c.textPrimary), font(tt.bodyMedium),
                  css(c.hoverOverlay));
    s += QStringLiteral("QCheckBox, QRadioButton { color: %1; %2 }\n")
             .arg(css(c.textPrimary), font(tt.bodyMedium));
    s += QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }\n"
                        "QProgressBar::chunk { background: %2; border-radius: 2px; }\n")
             .arg(css(c.surfaceMuted), css(c.primary.fill));
    // The 4 px radius is half the 8 px width, so the handle has round ends. Its minimum height
    // keeps it easy to grab in long content, and the zero-sized line parts remove the arrow
    // buttons.
    s += QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; }\n"
                        "QScrollBar::handle:vertical { background: %1; border-radius: 4px;"
                        " min-height: 24px; }\n"
                        "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }\n")
             .arg(css(c.borderStrong));
    s += QStringLiteral("QTabBar::tab { color: %1; padding: 8px 12px; %2 }\n"
                        "QTabBar::tab:selected { color: %3; border-bottom: 2px solid %4; }\n")
             .arg(css(c.textSecondary), font(tt.labelLarge), css(c.primary.text),
                  css(c.primary.fill));
    s += QStringLiteral("QDialog { background: %1; }\n").arg(css(c.surfaceRaised));
    // The negative margin lets the handle stand 6 px out of the groove on both sides: 4 + 6 + 6 =
    // 16 px high, equal to its width, so a radius of 8 px makes it a circle.
    s += QStringLiteral(
             "QSlider::groove:horizontal { background: %1; height: 4px; border-radius: 2px; }\n"
             "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }\n"
             "QSlider::handle:horizontal { background: %2; width: 16px; margin: -6px 0;"
             " border-radius: 8px; }\n")
             .arg(css(c.surfaceMuted), css(c.primary.fill));
    // The marker %2 appears twice and one argument fills both places, so the field and its
    // drop-down list share a text colour.
    s += QStringLiteral("QComboBox { background: %1; color: %2; border: none; border-radius: 10px;"
                        " padding: 8px 12px; %3 }\n"
                        "QComboBox QAbstractItemView { background: %4; color: %2;"
                        " selection-background-color: %5; border: 1px solid %6; }\n")
             .arg(css(c.fieldFill), css(c.textPrimary), font(tt.bodyMedium), css(c.surfaceRaised),
                  css(c.primary.container), css(c.divider));
    // For the list inside a combo box the rule above names two widget types and so outweighs this
    // one: its selection background stays, while selection-color, which it does not set, comes
    // from here.
    s += QStringLiteral("QAbstractItemView { selection-background-color: %1;"
                        " selection-color: %2; }\n")
             .arg(css(c.surfaceSelected), css(c.textPrimary));
    return s;
}

} // namespace zel
