// The token tables: colour values and positions, palettes, ramps, shadows,
// backgrounds, the type scale, the colour-scheme mapping and the state colours.

#include "zel_blur.h"
#include "zel_fonts.h"
#include "zel_theme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>

using namespace zel;

using ColorField = ZelColor ZelColors::*;
// Pins the design tokens to their expected values and checks what is derived from them: palettes,
// shadows, text styles, the colour scheme, state colours, and the painting of glyphs and shadows.
// Large tables run as data rows, where a pointer to a member of ZelColors picks the token a row is
// about. The painting tests draw into images held in memory and compare pixels, so they need no
// window. Blurred shadow layers are kept between paints, and the test that compares cached and
// fresh results clears that cache itself.
Q_DECLARE_METATYPE(ColorField)

class TstThemeTokens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One row for each of the 37 positions, with colours written as 0xAARRGGBB. The light scrim
    // 0x66121215, for example, has alpha 0x66, which is 102 of 255 or 40 percent. A changed token
    // needs its row changed, and a new position needs a row of its own.
    void colors_data()
    {
        QTest::addColumn<int>("position");
        // The column holds a pointer to member, which QTest can store only because the type is
        // declared as a metatype above.
        QTest::addColumn<ColorField>("field");
        // Streamed values must have exactly the column's type. The u suffix ensures that:
        // 0x66121215 fits an int and would otherwise be stored as one and be refused.
        QTest::addColumn<uint>("light");
        QTest::addColumn<uint>("dark");
        QTest::newRow("surface") << 1 << &ZelColors::surface << 0xFFFFFFFFu << 0xFF2B2B2Bu;
        QTest::newRow("textPrimary") << 2 << &ZelColors::textPrimary << 0xFF151619u << 0xFFF0F1F2u;
        QTest::newRow("scrim") << 3 << &ZelColors::scrim << 0x66121215u << 0x80000000u;
        QTest::newRow("surfaceSubtle")
            << 4 << &ZelColors::surfaceSubtle << 0xFFF7F9FCu << 0xFF333537u;
        QTest::newRow("surfaceMuted")
            << 5 << &ZelColors::surfaceMuted << 0xFFF0F3F8u << 0xFF3C3F41u;
        QTest::newRow("surfaceBar") << 6 << &ZelColors::surfaceBar << 0xE0F5F8FFu << 0xF5222427u;
        QTest::newRow("surfaceRaised")
            << 7 << &ZelColors::surfaceRaised << 0xFFFFFFFFu << 0xFF2B2B2Bu;
        // fieldFill has the same values as surfaceMuted but is a token of its own, with its own
        // position; the two can change separately.
        QTest::newRow("fieldFill") << 8 << &ZelColors::fieldFill << 0xFFF0F3F8u << 0xFF3C3F41u;
        QTest::newRow("fieldHover") << 9 << &ZelColors::fieldHover << 0xFFE7EAEFu << 0xFF434648u;
        QTest::newRow("secondarySubtle")
            << 10 << &ZelColors::secondarySubtle << 0xFFF4F9FCu << 0xFF313840u;
        QTest::newRow("secondaryMuted")
            << 11 << &ZelColors::secondaryMuted << 0xFFE8F2F8u << 0xFF37404Au;
        QTest::newRow("inverseSurface")
            << 12 << &ZelColors::inverseSurface << 0xFF383A40u << 0xFFE2E4E6u;
        QTest::newRow("primarySubtle")
            << 13 << &ZelColors::primarySubtle << 0xFFF5F8FFu << 0xFF2A3038u;
        QTest::newRow("primaryMuted")
            << 14 << &ZelColors::primaryMuted << 0xFFD5E3FBu << 0xFF303F51u;
        QTest::newRow("surfaceSelected")
            << 15 << &ZelColors::surfaceSelected << 0xFFE8F2F8u << 0xFF37404Au;
        QTest::newRow("successSurface")
            << 16 << &ZelColors::successSurface << 0xFFF3FAF6u << 0xFF29332Bu;
        QTest::newRow("warningSurface")
            << 17 << &ZelColors::warningSurface << 0xFFFFF9F2u << 0xFF36312Au;
        QTest::newRow("dangerSurface")
            << 18 << &ZelColors::dangerSurface << 0xFFFFF7F7u << 0xFF382B2Bu;
        QTest::newRow("surfaceOverlay")
            << 19 << &ZelColors::surfaceOverlay << 0xE0F5F8FFu << 0xF5222427u;
        QTest::newRow("selection") << 20 << &ZelColors::selection << 0xFFD5E3FBu << 0xFF365880u;
        // The overlays are the theme's textPrimary at low alpha: 0x0F is 15 of 255, about 6
        // percent, and the pressed one's 0x1A is 26, about 10 percent. If textPrimary changes,
        // these rows are affected too.
        QTest::newRow("hoverOverlay")
            << 21 << &ZelColors::hoverOverlay << 0x0F151619u << 0x0FF0F1F2u;
        QTest::newRow("pressedOverlay")
            << 22 << &ZelColors::pressedOverlay << 0x1A151619u << 0x1AF0F1F2u;
        QTest::newRow("divider") << 23 << &ZelColors::divider << 0xFFE5EAF2u << 0xFF45494Au;
        QTest::newRow("border") << 24 << &ZelColors::border << 0xFFD0D8E5u << 0xFF515658u;
        QTest::newRow("borderStrong")
            << 25 << &ZelColors::borderStrong << 0xFFB2BFD2u << 0xFF5E6366u;
        QTest::newRow("borderHover") << 26 << &ZelColors::borderHover << 0xFF565A63u << 0xFFADB0B3u;
        QTest::newRow("controlBorder")
            << 27 << &ZelColors::controlBorder << 0xFF5A5D63u << 0xFF96999Cu;
        QTest::newRow("transparent") << 28 << &ZelColors::transparent << 0x00000000u << 0x00000000u;
        QTest::newRow("textDisabled")
            << 29 << &ZelColors::textDisabled << 0xFF5A5D63u << 0xFF96999Cu;
        QTest::newRow("textPlaceholder")
            << 30 << &ZelColors::textPlaceholder << 0xFF565A63u << 0xFFADB0B3u;
        QTest::newRow("textSecondary")
            << 31 << &ZelColors::textSecondary << 0xFF50545Fu << 0xFFBBBDBFu;
        QTest::newRow("icon") << 32 << &ZelColors::icon << 0xFF494C53u << 0xFFCDD0D3u;
        QTest::newRow("textStrong") << 33 << &ZelColors::textStrong << 0xFF383A40u << 0xFFE2E4E6u;
        QTest::newRow("textInfo") << 34 << &ZelColors::textInfo << 0xFF124EA1u << 0xFF9CC4FAu;
        QTest::newRow("textSuccess") << 35 << &ZelColors::textSuccess << 0xFF1D593Au << 0xFFA2D8A9u;
        QTest::newRow("textWarning") << 36 << &ZelColors::textWarning << 0xFF79451Eu << 0xFFFFC66Du;
        QTest::newRow("textDanger") << 37 << &ZelColors::textDanger << 0xFF7E2830u << 0xFFF4B4B1u;
    }
    // Reads each token in two ways, through the member and through its position, and expects the
    // same value from both in both themes.
    void colors()
    {
        QFETCH(int, position);
        QFETCH(ColorField, field);
        QFETCH(uint, light);
        QFETCH(uint, dark);
        QCOMPARE(ZelColors::light().*field, ZelColor(light));
        QCOMPARE(ZelColors::dark().*field, ZelColor(dark));
        // Views cite colours by position; the position must name the same token.
        QCOMPARE(ZelColors::light().color(position), ZelColor(light));
        QCOMPARE(ZelColors::dark().color(position), ZelColor(dark));
    }

    // The seven palettes at positions 1 to 7, first light, then dark. Each row lists only the four
    // steps that carry the palette's character; palettes() checks the repeated steps by comparing
    // them with these.
    void palettes_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<uint>("container");
        QTest::addColumn<uint>("fill");
        // The colour of content on top of the fill. In the light theme it is white on the deeper
        // fills and near-black on success, warning and tertiary; in the dark theme every palette
        // uses the near-black.
        QTest::addColumn<uint>("onFill");
        QTest::addColumn<uint>("text");
        QTest::newRow("light primary")
            << 1 << false << 0xFFD5E3FBu << 0xFF1973E8u << 0xFFFFFFFFu << 0xFF145FC5u;
        QTest::newRow("light secondary")
            << 2 << false << 0xFFD0E5F1u << 0xFF28678Eu << 0xFFFFFFFFu << 0xFF28678Eu;
        QTest::newRow("light success")
            << 3 << false << 0xFFC9EBD6u << 0xFF2EAA6Fu << 0xFF151619u << 0xFF207047u;
        QTest::newRow("light warning")
            << 4 << false << 0xFFFDE3C3u << 0xFFD99032u << 0xFF151619u << 0xFF95551Du;
        QTest::newRow("light error")
            << 5 << false << 0xFFF9D8DAu << 0xFFB8323Du << 0xFFFFFFFFu << 0xFF982A33u;
        QTest::newRow("light tertiary")
            << 6 << false << 0xFFD0E5F1u << 0xFF5099BFu << 0xFF151619u << 0xFF28678Eu;
        QTest::newRow("light neutral")
            << 7 << false << 0xFFE5EAF2u << 0xFF50545Fu << 0xFFFFFFFFu << 0xFF50545Fu;
        QTest::newRow("dark primary")
            << 1 << true << 0xFF303F51u << 0xFF589DF6u << 0xFF151619u << 0xFF78B0F8u;
        QTest::newRow("dark secondary")
            << 2 << true << 0xFF2D424Au << 0xFF4E9DB3u << 0xFF151619u << 0xFF6CB7CBu;
        QTest::newRow("dark success")
            << 3 << true << 0xFF2F4433u << 0xFF5FB36Au << 0xFF151619u << 0xFF7CC586u;
        QTest::newRow("dark warning")
            << 4 << true << 0xFF473D2Du << 0xFFE0924Fu << 0xFF151619u << 0xFFF0AC6Eu;
        QTest::newRow("dark error")
            << 5 << true << 0xFF4B3030u << 0xFFE06C68u << 0xFF151619u << 0xFFEF9692u;
        QTest::newRow("dark tertiary")
            << 6 << true << 0xFF2D424Au << 0xFF6CB7CBu << 0xFF151619u << 0xFF6CB7CBu;
        QTest::newRow("dark neutral")
            << 7 << true << 0xFF45494Au << 0xFFBBBDBFu << 0xFF151619u << 0xFFBBBDBFu;
    }
    // Compares the listed steps by name and then by number, so that reordering the steps of
    // ZelStatusColors fails here even when each named value is still right.
    void palettes()
    {
        QFETCH(int, position);
        QFETCH(bool, dark);
        QFETCH(uint, container);
        QFETCH(uint, fill);
        QFETCH(uint, onFill);
        QFETCH(uint, text);
        const ZelStatusColors &p =
            (dark ? ZelColors::dark() : ZelColors::light()).palette(position);
        QCOMPARE(p.container, ZelColor(container));
        QCOMPARE(p.fill, ZelColor(fill));
        QCOMPARE(p.onFill, ZelColor(onFill));
        QCOMPARE(p.text, ZelColor(text));
        // The repeated steps, and the step positions the views cite (p3, p7, p10, p14).
        QCOMPARE(p.solid, p.fill);
        QCOMPARE(p.solidHover, p.fillHover);
        QCOMPARE(p.solidPressed, p.fillPressed);
        QCOMPARE(p.containerStrong, p.container);
        // Steps are counted from 1, so p3 in a view is at(3); the loop below likewise runs from 1
        // up to and including kSize.
        QCOMPARE(p.at(3), p.container);
        QCOMPARE(p.at(7), p.fill);
        QCOMPARE(p.at(10), p.onFill);
        QCOMPARE(p.at(14), p.text);
        // Every step is opaque and the hover and pressed fills differ from the fill.
        for (int i = 1; i <= ZelStatusColors::kSize; ++i)
            QCOMPARE(p.at(i).alpha(), 255);
        QVERIFY(p.fillHover != p.fill);
        QVERIFY(p.fillPressed != p.fillHover);
    }

    // Checks the ends and the direction of the ramps rather than each step.
    void rampsAndAvatarColors()
    {
        QCOMPARE(ZelColors::light().scale1.last(), ZelColor(0xFF151619));
        QCOMPARE(ZelColors::dark().scale1.last(), ZelColor(0xFFFAFAFA));
        // Ramp 7 repeats ramp 3 in both themes, so a change to one has to be made to the other.
        QCOMPARE(ZelColors::light().scale7, ZelColors::light().scale3);
        QCOMPARE(ZelColors::dark().scale7, ZelColors::dark().scale3);
        // Light ramps run from faint to strong, dark ones from dark to light.
        for (int r = 1; r <= 7; ++r) {
            // Only the first and last steps are compared: luminance must fall along a light ramp
            // and rise along a dark one, so the last step is in both cases the one that stands out
            // most from its theme's surface.
            QVERIFY(ZelColors::light().scale(r).steps.front().luminance() >
                    ZelColors::light().scale(r).steps.back().luminance());
            QVERIFY(ZelColors::dark().scale(r).steps.front().luminance() <
                    ZelColors::dark().scale(r).steps.back().luminance());
        }
        // One list serves both themes: an avatar colour must not depend on the brightness.
        const std::array<quint32, 10> expected{0xFF875BF7, 0xFF2970FF, 0xFF36BFFA, 0xFF17B26A,
                                               0xFF66C61C, 0xFFFAC515, 0xFFF38744, 0xFFF04438,
                                               0xFFF63D68, 0xFF667085};
        for (size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(ZelColors::light().avatarColors[i], ZelColor(expected[i]));
            QCOMPARE(ZelColors::dark().avatarColors[i], ZelColor(expected[i]));
        }
    }

    // A level is a list of layers, each given as colour, downward offset, blur and spread. The
    // tests look at chosen levels and layers, not at the whole table.
    void shadows()
    {
        const ZelShadows &l = ZelShadows::light();
        const ZelShadows &d = ZelShadows::dark();
        // The parentheses around the braced value are needed: the preprocessor would otherwise
        // split the macro's arguments at the commas inside the braces.
        QCOMPARE(l.level(1), (ZelShadowList{{ZelColor(0x0F101828), 1, 2, 0}}));
        QCOMPARE(l.level(7).size(), size_t(3));
        QCOMPARE(l.level(7).back(), (ZelBoxShadow{ZelColor(0x38101828), 28, 56, -12}));
        // Same geometry as the light layer but with more opaque ink: alpha 0x8C, or 140 of 255, in
        // place of 0x38, or 56.
        QCOMPARE(d.level(7).back(), (ZelBoxShadow{ZelColor(0x8C000000), 28, 56, -12}));
        QCOMPARE(l.level(6).front(), (ZelBoxShadow{ZelColor(0x1F243558), 4, 10, -4}));
        QCOMPARE(l.level(9), (ZelShadowList{{ZelColor(0x42243558), 8, 24, -8}}));
        // Level 9 differs between the themes in more than colour: the dark spread is -12 where the
        // light one is -8, so dark shadows cannot be made by recolouring the light ones.
        QCOMPARE(d.level(9), (ZelShadowList{{ZelColor(0x3D000000), 8, 24, -12}}));
        QCOMPARE(d.level(8).size(), size_t(2));
    }

    void backgrounds()
    {
        // The first colour is also the scaffold background that globalsAndExtensions() expects of
        // the light theme, so the two must change together.
        QCOMPARE(ZelTheme::backgroundsFor(ZelBrightness::light),
                 (ZelBackgrounds{ZelColor(0xFFF6F8FC), ZelColor(0xFFE5EDFF), ZelColor(0xFFECE6F8),
                                 0.55}));
        QCOMPARE(ZelTheme::backgroundsFor(ZelBrightness::dark),
                 (ZelBackgrounds{ZelColor(0xFF25282F), ZelColor(0xFF30445F), ZelColor(0xFF443651),
                                 0.65}));
    }

    // The rows follow the order of ZelTextTheme::all(), as each row's place in this table becomes
    // the index used there.
    void typeScale_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<double>("height");
        const struct
        {
            const char *name;
            double size;
            int weight;
            double height;
        } rows[] = {{"displayLarge", 40, 600, 1.25},   {"displayMedium", 32, 600, 1.25},
                    {"displaySmall", 28, 600, 1.25},   {"headlineLarge", 28, 600, 1.25},
                    {"headlineMedium", 24, 600, 1.25}, {"headlineSmall", 20, 600, 1.25},
                    {"titleLarge", 18, 600, 1.25},     {"titleMedium", 16, 600, 1.25},
                    {"titleSmall", 14, 600, 1.25},     {"bodyLarge", 16, 400, 1.5},
                    {"bodyMedium", 14, 400, 1.5},      {"bodySmall", 12, 400, 1.5},
                    {"labelLarge", 14, 500, 1.25},     {"labelMedium", 12, 500, 1.25},
                    {"labelSmall", 10, 500, 1.25}};
        // Counts up with the rows, from 0 for displayLarge to 14 for labelSmall. A row inserted in
        // the middle shifts every later index, including the 11 that typeScale() singles out.
        int i = 0;
        for (const auto &r : rows)
            QTest::newRow(r.name) << i++ << r.size << r.weight << r.height;
    }
    // Each row is checked under both brightnesses, since sizes, weights and heights must not
    // depend on the colours passed in.
    void typeScale()
    {
        QFETCH(int, index);
        QFETCH(double, size);
        QFETCH(int, weight);
        QFETCH(double, height);
        for (auto b : {ZelBrightness::light, ZelBrightness::dark}) {
            const ZelColors &c = ZelTheme::colorsFor(b);
            // Kept in a named variable so that it outlives s, which is reached through the
            // pointers that all() returns.
            const ZelTextTheme theme = ZelTheme::textTheme(c);
            const ZelTextStyle &s = *theme.all()[size_t(index)];
            QCOMPARE(s.size, size);
            QCOMPARE(s.weight, weight);
            QCOMPARE(s.height, height);
            QCOMPARE(s.letterSpacing, 0.0);
            // Index 11 is bodySmall, the only style drawn in the secondary text colour.
            QCOMPARE(s.color, index == 11 ? c.textSecondary : c.textPrimary);
        }
    }

    // Loading must report the family, and a style of the finished theme must name it too; a
    // failure prints the families that were found.
    void fontIsBundled()
    {
        const QStringList families = ZelFonts::ensureLoaded();
        QVERIFY2(families.contains(QStringLiteral("Inter")), qPrintable(families.join(',')));
        QCOMPARE(ZelTheme::light().textTheme.bodyMedium.font().family(), QStringLiteral("Inter"));
    }

    // The bundled faces blend each glyph pixel by its coverage alone: dark text
    // on light and light text on dark are exact complements. A blend through
    // gamma tables lightens both sides' edges, so their sums stray far from 255.
    void glyphsBlendPlainly_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        QTest::newRow("body") << 14 << 400;
        QTest::newRow("small semibold") << 11 << 600;
        QTest::newRow("title bold") << 22 << 700;
    }
    // With plain blending a pixel of coverage 100 becomes 155 when black is drawn on white and 100
    // when white is drawn on black, which adds up to 255. The test draws the same text both ways
    // and looks for the pixel that strays furthest from that sum.
    void glyphsBlendPlainly()
    {
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        // The faces have to be registered before the font is created, or another family could be
        // drawn in its place.
        QVERIFY(ZelFonts::ensureLoaded().contains(QStringLiteral("Inter")));
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(pixelSize);
        font.setWeight(QFont::Weight(weight));
        // Everything but the two colours is the same in both calls, so each glyph covers the same
        // pixels in both images and they can be compared point by point.
        const auto draw = [&](QRgb ground, QRgb ink) {
            QImage image(360, 2 * pixelSize, QImage::Format_ARGB32_Premultiplied);
            image.fill(ground);
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(QColor(ink));
            painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Quiet ways gleam, 0123"));
            return image;
        };
        const QImage dark = draw(0xFFFFFFFF, 0xFF000000);
        const QImage light = draw(0xFF000000, 0xFFFFFFFF);
        int edges = 0;
        int worst = 0;
        for (int y = 0; y < dark.height(); ++y) {
            for (int x = 0; x < dark.width(); ++x) {
                // Ground and ink are pure black and white, so a single channel is enough to read
                // the blend.
                const int d = qGreen(dark.pixel(x, y));
                const int l = qGreen(light.pixel(x, y));
                // Counts pixels that are clearly neither ground nor ink; a margin of 8 at each end
                // leaves out nearly full and nearly empty coverage.
                if (d > 8 && d < 247)
                    ++edges;
                worst = qMax(worst, qAbs(d + l - 255));
            }
        }
        // Guards against passing on nothing: an image without any text has 255 and 0 at each
        // pixel, whose sum is a perfect 255.
        QVERIFY2(edges > 50, "the text has hardly any partly covered pixels");
        // A stray of up to 2 is allowed for rounding in the two separate blends.
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("a pixel's sum strays by %1").arg(worst)));
    }

    // Ties each role of the colour scheme to the token it is taken from, in both themes. The
    // comparison is with tokens rather than numbers, so a changed token value passes here, while a
    // role mapped to another token fails.
    void colorScheme()
    {
        for (auto b : {ZelBrightness::light, ZelBrightness::dark}) {
            const ZelColors &c = ZelTheme::colorsFor(b);
            const ZelColorScheme &s = ZelTheme::build(b).colorScheme;
            QCOMPARE(s.brightness, b);
            QCOMPARE(s.primary, c.primary.fill);
            QCOMPARE(s.onPrimary, c.primary.onFill);
            QCOMPARE(s.secondary, c.secondary.fill);
            QCOMPARE(s.tertiary, c.tertiary.fill);
            QCOMPARE(s.error, c.error.fill);
            QCOMPARE(s.primaryContainer, c.primary.container);
            // Text on the container takes the stronger text step, while onPrimaryFixedVariant
            // below takes the ordinary one.
            QCOMPARE(s.onPrimaryContainer, c.primary.textStrong);
            QCOMPARE(s.primaryFixedDim, c.primary.containerStrong);
            QCOMPARE(s.onPrimaryFixedVariant, c.primary.text);
            QCOMPARE(s.errorContainer, c.error.container);
            QCOMPARE(s.surface, c.surface);
            QCOMPARE(s.onSurface, c.textPrimary);
            // Some roles share a token: surfaceDim and surfaceContainer are both surfaceMuted, and
            // surfaceContainerHighest and outlineVariant are both divider. Changing such a token
            // moves both roles.
            QCOMPARE(s.surfaceDim, c.surfaceMuted);
            QCOMPARE(s.surfaceContainer, c.surfaceMuted);
            QCOMPARE(s.surfaceBright, c.surfaceRaised);
            QCOMPARE(s.surfaceContainerLow, c.surfaceSubtle);
            QCOMPARE(s.surfaceContainerHigh, c.fieldHover);
            QCOMPARE(s.surfaceContainerHighest, c.divider);
            QCOMPARE(s.outlineVariant, c.divider);
            QCOMPARE(s.onSurfaceVariant, c.textSecondary);
            QCOMPARE(s.outline, c.borderStrong);
            // The shadow role is plain black in both themes and follows no token.
            QCOMPARE(s.shadow, ZelColor(0xFF000000));
            QCOMPARE(s.scrim, c.scrim);
            QCOMPARE(s.inverseSurface, c.inverseSurface);
            QCOMPARE(s.onInverseSurface, c.surface);
            QCOMPARE(s.inversePrimary, c.primary.accent);
            // Only the alpha matters: a fully transparent tint leaves surfaces in their own
            // colour.
            QCOMPARE(s.surfaceTint.alpha(), 0);
        }
    }

    // Covers the theme's loose values outside the colour scheme, then the token sets it carries,
    // and last the dark Cupertino variant.
    void globalsAndExtensions()
    {
        const ZelThemeData &t = ZelTheme::light();
        const ZelColors &c = ZelColors::light();
        QCOMPARE(t.scaffoldBackground, ZelColor(0xFFF6F8FC));
        QCOMPARE(t.canvas, c.surface);
        QCOMPARE(t.card, c.surfaceRaised);
        QCOMPARE(t.hint, c.textDisabled);
        // 0.6 of 255 is 153, or 0x99, in front of the unchanged 5A5D63.
        QCOMPARE(t.disabled, ZelColor(0x995A5D63)); // textDisabled at alpha 0.6
        QCOMPARE(t.splash, c.pressedOverlay);
        QCOMPARE(t.hover, c.hoverOverlay);
        QCOMPARE(t.selection, c.selection);
        QCOMPARE(t.cursor, c.primary.fill);
        QCOMPARE(t.iconSize, 24.0);
        QCOMPARE(t.iconColor, c.icon);
        // The number and order of the sets are fixed: colours, shadows, then the legacy data. The
        // index checks below depend on that order, whereas extension<T>() is asked by type.
        QCOMPARE(t.extensions.size(), size_t(3));
        QVERIFY(std::holds_alternative<ZelColors>(t.extensions[0]));
        QVERIFY(std::holds_alternative<ZelShadows>(t.extensions[1]));
        QVERIFY(std::holds_alternative<AppThemeData>(t.extensions[2]));
        QCOMPARE(*t.extension<AppThemeData>(),
                 (AppThemeData{c.primary.fill, c.surfaceSubtle, c.surfaceSelected}));
        const ZelCupertinoTheme cup = ZelTheme::cupertino(ZelBrightness::dark);
        QCOMPARE(cup.barBackgroundColor, ZelColors::dark().surfaceBar);
        QCOMPARE(cup.navLargeTitleTextStyle.size, 32.0);
        QCOMPARE(cup.actionTextStyle.color, ZelColors::dark().primary.text);
    }

    // Building twice must give equal themes, and the shared dark() must equal a fresh build;
    // otherwise comparing themes for a change would report one where nothing differs.
    void buildIsStableAndDiffersOnlyByTokens()
    {
        QCOMPARE(ZelTheme::build(ZelBrightness::dark), ZelTheme::build(ZelBrightness::dark));
        QCOMPARE(ZelTheme::dark(), ZelTheme::build(ZelBrightness::dark));
        // The dark theme uses the same strength for dialogs and popups, while the light one uses
        // much weaker shadows and tells the two apart, with 0.18 and 0.16.
        QCOMPARE(ZelTheme::dark().dialogShadowAlpha, 0.5);
        QCOMPARE(ZelTheme::dark().popupShadowAlpha, 0.5);
        QCOMPARE(ZelTheme::light().dialogShadowAlpha, 0.18);
        QCOMPARE(ZelTheme::light().popupShadowAlpha, 0.16);
        QVERIFY(ZelTheme::light() != ZelTheme::dark());
    }

    // Fixes which state wins when several hold at once: disabled over everything, then pressed,
    // then hovered.
    void stateColors()
    {
        const ZelColors &c = ZelColors::light();
        for (bool hovered : {false, true})
            for (bool pressed : {false, true}) {
                // In ZelStates the first flag is hovered, the third pressed and the fourth
                // disabled. With the fourth set, all four combinations of the other two must give
                // the same muted colours.
                const ZelStates s{hovered, false, pressed, true};
                QCOMPARE(ZelTheme::filledBackground(c, s), c.surfaceMuted);
                QCOMPARE(ZelTheme::filledForeground(c, s), c.textDisabled);
            }
        // Hovered and pressed together give the pressed fill, which is the usual case with a
        // mouse, as the pointer is over the button while it is held down.
        QCOMPARE(ZelTheme::filledBackground(c, {true, false, true, false}), c.primary.fillPressed);
        QCOMPARE(ZelTheme::filledBackground(c, {true, false, false, false}), c.primary.fillHover);
        QCOMPARE(ZelTheme::filledBackground(c, {}), c.primary.fill);
        // Flags left out of the braces are false, so this is hovered alone.
        QCOMPARE(ZelTheme::outlinedBorder(c, {true}), c.borderHover);
        QCOMPARE(ZelTheme::outlinedBorder(c, {}), c.border);
        QCOMPARE(ZelTheme::outlinedBackground(c, {true}), c.surfaceRaised);
        QCOMPARE(ZelTheme::stateOverlay(c, {true, false, true}), std::optional(c.pressedOverlay));
        // The second flag on its own gives the same overlay as hovering.
        QCOMPARE(ZelTheme::stateOverlay(c, {false, true}), std::optional(c.hoverOverlay));
        // With no state there is no overlay at all, which is not the same as a transparent one:
        // the caller gets an empty optional.
        QCOMPARE(ZelTheme::stateOverlay(c, {}), std::nullopt);
        // The last argument mutes the track: with it a switch that is on gets
        // primary.containerStrong, and without it the full primary.fill.
        QCOMPARE(ZelTheme::switchTrack(c, true, true), c.primary.containerStrong);
        QCOMPARE(ZelTheme::switchThumb(c, true), c.surfaceMuted);
        QCOMPARE(ZelTheme::switchTrack(c, false, false), c.borderStrong);
        QCOMPARE(ZelTheme::switchTrack(c, true, false), c.primary.fill);
    }

    // Paints the three layers of level 7 around a box that spans 100 to 200 across and 100 to 160
    // down, then samples the alpha around it.
    void shadowPainting()
    {
        QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter p(&image);
            paintBoxShadows(p, QRectF(100, 100, 100, 60), 16, ZelShadows::light().level(7));
        }
        // The shadows fall below the box: more ink under it than above it.
        QVERIFY(qAlpha(image.pixel(150, 180)) > qAlpha(image.pixel(150, 80)));
        // The two samples lie 20 pixels below and 20 pixels above the box, so only the downward
        // offset can make them differ. This line also rules out that the lower one is empty.
        QVERIFY(qAlpha(image.pixel(150, 180)) > 0);
        // The shadow reaches at most 72 pixels from the box, so nothing may be painted left of 28;
        // this corner must stay clear.
        QCOMPARE(qAlpha(image.pixel(5, 5)), 0);
        // The last layer sets the extent: offset 28 plus blur 56 plus spread -12 is 72. An empty
        // list needs no margin.
        QCOMPARE(shadowExtent(ZelShadows::light().level(7)), 72.0);
        QCOMPARE(shadowExtent({}), 0.0);
    }

    // Blurred shadow layers are kept between paints: a paint that differs from the last one
    // in one thing must look exactly as it would with nothing kept.
    void shadowLayersKeptApart_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("radius");
        QTest::addColumn<QRgb>("color");
        QTest::addColumn<double>("blur");
        QTest::addColumn<double>("spread");
        QTest::addColumn<double>("dpr");
        // The same ink as the shadow that shadowLayersKeptApart() paints first, so a row that uses
        // it differs from that paint only in the property it is named after.
        const QRgb ink = qRgba(16, 24, 40, 90);
        // Repeats the first paint exactly, so here a kept layer may be used again and must give
        // the same pixels as a new one.
        QTest::newRow("same") << QSizeF(100, 60) << 16.0 << ink << 24.0 << -6.0 << 1.0;
        // The height differs by a fraction of a pixel, so sizes must be told apart more finely
        // than by whole pixels.
        QTest::newRow("size") << QSizeF(100, 61.5) << 16.0 << ink << 24.0 << -6.0 << 1.0;
        QTest::newRow("radius") << QSizeF(100, 60) << 4.0 << ink << 24.0 << -6.0 << 1.0;
        QTest::newRow("colour") << QSizeF(100, 60) << 16.0 << qRgba(255, 0, 0, 200) << 24.0
                                << -6.0 << 1.0;
        QTest::newRow("blur") << QSizeF(100, 60) << 16.0 << ink << 8.0 << -6.0 << 1.0;
        QTest::newRow("spread") << QSizeF(100, 60) << 16.0 << ink << 24.0 << 4.0 << 1.0;
        // The same shadow at twice the density needs a layer of twice the pixels; one kept from
        // ratio 1 would come out wrong.
        QTest::newRow("pixel ratio") << QSizeF(100, 60) << 16.0 << ink << 24.0 << -6.0 << 2.0;
    }

    // Paints a fixed shadow, then the row's, and compares that with the row's shadow painted from
    // an empty cache. If a property were missing from what tells kept layers apart, the second
    // paint would pick up the first one's layer and the images would differ.
    void shadowLayersKeptApart()
    {
        QFETCH(QSizeF, size);
        QFETCH(double, radius);
        QFETCH(QRgb, color);
        QFETCH(double, blur);
        QFETCH(double, spread);
        QFETCH(double, dpr);
        // The image is 300 by 260 in logical units and grows with the ratio, so box and shadow are
        // given in the same coordinates for every row.
        auto paint = [](const QSizeF &box, double r, const ZelShadowList &shadows, double ratio) {
            QImage image((QSizeF(300, 260) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter p(&image);
            // The left edge lies at a quarter of a pixel, so the layer's placement between whole
            // pixels is part of the comparison.
            paintBoxShadows(p, QRectF(QPointF(90.25, 80), box), r, shadows);
            // The painter has to let go of the image before it is returned.
            p.end();
            return image;
        };
        const ZelShadowList first{ZelBoxShadow{ZelColor(qRgba(16, 24, 40, 90)), 12, 24, -6}};
        const ZelShadowList second{ZelBoxShadow{ZelColor(color), 12, blur, spread}};
        // Removes what earlier tests and rows left behind, so that the paint after this is the
        // only source of kept layers.
        clearBoxShadowCache();
        paint(QSizeF(100, 60), 16, first, 1.0);
        const QImage afterOther = paint(size, radius, second, dpr);
        clearBoxShadowCache();
        const QImage fresh = paint(size, radius, second, dpr);
        QCOMPARE(afterOther, fresh);
        // Below the box, inside even the narrowest shadow of the table.
        QVERIFY(qAlpha(fresh.pixel(QPoint(140, 150) * dpr)) > 0);
        // Kept or not, a layer lands where the box is: painted again at another place it moves.
        QImage moved((QSizeF(300, 260) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        moved.setDevicePixelRatio(dpr);
        moved.fill(Qt::transparent);
        {
            QPainter p(&moved);
            // A shift by whole pixels, 20 at ratio 1 and 40 at ratio 2, keeps the box's
            // quarter-pixel position, so the moved shadow must match exactly. The paint of fresh
            // has just filled the cache with this very shadow, which makes this the case of a kept
            // layer drawn elsewhere.
            p.translate(20, 0);
            paintBoxShadows(p, QRectF(QPointF(90.25, 80), size), radius, second);
        }
        // The point moves along with the box, from 140 to 160; both points are scaled by the ratio
        // because pixel() counts device pixels.
        QCOMPARE(moved.pixel(QPoint(160, 150) * dpr), fresh.pixel(QPoint(140, 150) * dpr));
    }

    // Blurs a white square of 5 by 5 pixels in the exact middle of a 41 by 41 image, whose odd
    // size gives it a true centre at 20, 20.
    void blurSpreadsAndKeepsInk()
    {
        QImage image(41, 41, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        for (int y = 18; y <= 22; ++y)
            for (int x = 18; x <= 22; ++x)
                image.setPixel(x, y, qRgba(255, 255, 255, 255));
        gaussianBlur(image, 4);
        // The centre must lose some ink, and the next check finds ink at 26, four pixels beyond
        // the square's last column at 22.
        QVERIFY(qAlpha(image.pixel(20, 20)) < 255);
        QVERIFY(qAlpha(image.pixel(26, 20)) > 0);
        // 26 and 14 both lie 6 pixels from the centre, so a blur that shifts the picture to one
        // side fails here.
        QCOMPARE(qAlpha(image.pixel(26, 20)), qAlpha(image.pixel(14, 20)));
        // The corner is 18 pixels away from the square in both directions, out of the blur's
        // reach.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }

    // Checks where isLight() draws the line between light and dark colours.
    void luminance()
    {
        QVERIFY(ZelColor(0xFFFAC515).isLight());
        // Counting over all the avatar colours also checks that the other nine are dark, which
        // testing the yellow alone would not.
        int light = 0;
        for (ZelColor color : ZelColors::light().avatarColors)
            light += color.isLight() ? 1 : 0;
        QCOMPARE(light, 1); // 0xFFFAC515 is the only light avatar colour
        QVERIFY(!ZelColor(0xFF151619).isLight());
    }
};

// Fonts and text painting need a QGuiApplication; no widgets are created, so a QApplication is not
// required.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TstThemeTokens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_theme_tokens.moc"
