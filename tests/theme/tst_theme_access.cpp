// Theme access with fallbacks and forced-dark areas, token interpolation,
// breakpoints and the glass decision table.

#include "zel_breakpoints.h"
#include "zel_glass_policy.h"
#include "zel_theme_context.h"
#include "zel_theme_lerp.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <memory>

using namespace zel;

// Checks how widgets find their theme, how two themes blend, how widths and sizes map to layout
// classes, and when glass surfaces blur. The theme tests build small widget trees, attach scopes
// to some widgets and ask for tokens from widgets below them. The breakpoint and glass tests are
// driven by tables of rows, and the two enums are declared as metatypes so that they can be
// columns there. The glass policy and the platform settings are shared by the whole process, so
// cleanup() puts them back after each row and the tests stay independent of their order.
Q_DECLARE_METATYPE(ZelWindowSize)
Q_DECLARE_METATYPE(ZelGlassMode)

class TstThemeAccess : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after every test function and after every data row. A test that changes a
    // further setting of these shared objects has to reset it here too, or the next test starts
    // from the changed value.
    void cleanup()
    {
        // policyStartsAutomaticAndSignalsChanges() expects this mode at its start, although
        // glassReportedMode() leaves other modes behind.
        ZelGlassPolicy::instance().setMode(ZelGlassMode::automatic);
        ZelGlassPolicy::instance().setLowEndDevice(false);
        ZelGlassPolicy::instance().setThermalSaver(false);
        ZelPlatformSettings::instance().setDisableAnimations(false);
        ZelPlatformSettings::instance().setHighContrast(false);
    }

    // Two nested scopes, light on the root and dark on the stage: page lies outside the dark area
    // and must stay light, while inStage lies inside it and must get dark tokens from every
    // accessor.
    void accessorsFollowTheNearestScope()
    {
        QWidget root;
        new ZelThemeScope(&root, ZelTheme::light());
        auto *page = new QWidget(&root);
        auto *stage = new QWidget(page);
        new ZelThemeScope(stage, ZelTheme::dark()); // a forced-dark area
        auto *inStage = new QWidget(stage);

        QCOMPARE(ZelThemeContext::zel(page), ZelColors::light());
        QCOMPARE(ZelThemeContext::zel(inStage), ZelColors::dark());
        QCOMPARE(ZelThemeContext::zelShadows(inStage), ZelShadows::dark());
        QCOMPARE(ZelThemeContext::zelBackgrounds(inStage).base, ZelColor(0xFF25282F));
        // bodySmall is the one text style coloured with textSecondary rather than textPrimary, so
        // this also shows that the style's colour comes from the dark table.
        QCOMPARE(ZelThemeContext::zelText(inStage).bodySmall.color,
                 ZelColors::dark().textSecondary);
        QVERIFY(ZelThemeContext::isDark(inStage));
        QVERIFY(!ZelThemeContext::isDark(page));
        // Qt's own widgets get the tokens through palette and style sheet.
        QCOMPARE(stage->palette().color(QPalette::WindowText), ZelColors::dark().textPrimary.q());
        QVERIFY(stage->styleSheet().contains(QStringLiteral("QToolTip")));
        // The dark fieldFill is 0xFF3C3F41, which is 60, 63 and 65 in decimal with full alpha; the
        // style sheet writes the alpha with three decimals, so the text is matched literally.
        QVERIFY(
            stage->styleSheet().contains(QStringLiteral("rgba(60,63,65,1.000)"))); // dark fieldFill
        // The root's sheet must not carry the dark value: the stage's scope styles its own area
        // alone.
        QVERIFY(!root.styleSheet().contains(QStringLiteral("rgba(60,63,65,1.000)")));
    }

    // A scope removed leaves its area to the next scope up, or to a second
    // scope of the same widget; a widget moved under another scope follows it.
    void scopesComeAndGo()
    {
        // Held by pointer because the tree is destroyed in the middle of the test, before the last
        // lookup.
        auto root = std::make_unique<QWidget>();
        auto *outer = new ZelThemeScope(root.get(), ZelTheme::light());
        auto *area = new QWidget(root.get());
        auto *leaf = new QWidget(area);
        QCOMPARE(ZelThemeScope::of(leaf), outer);
        auto *first = new ZelThemeScope(area, ZelTheme::dark());
        auto *second = new ZelThemeScope(area, ZelTheme::dark());
        // With two scopes on one widget the earlier one wins, and the later one takes over only
        // once the first is deleted. Comparing pointers matters here, as both carry the same dark
        // theme.
        QCOMPARE(ZelThemeScope::of(leaf), first);
        delete first;
        QCOMPARE(ZelThemeScope::of(leaf), second);
        delete second;
        QCOMPARE(ZelThemeScope::of(leaf), outer);

        QWidget other;
        auto *elsewhere = new ZelThemeScope(&other, ZelTheme::dark());
        // The lookup has to follow the current parent chain: the same leaf answered with outer a
        // moment ago and must now answer with the scope of its new window.
        leaf->setParent(&other);
        QCOMPARE(ZelThemeScope::of(leaf), elsewhere);
        QVERIFY(ZelThemeContext::isDark(leaf));
        // leaf now belongs to other, so destroying root would not delete it; area, by contrast,
        // goes with root and its pointer is reused below for a new widget.
        delete leaf;
        root.reset();
        // A widget without a parent or a scope of its own yields null here, even though the theme
        // accessors still give it the application theme.
        QCOMPARE(ZelThemeScope::of(area = new QWidget), nullptr);
        delete area;
    }

    // A theme that carries no token sets must still give usable colours and shadows, chosen by its
    // brightness.
    void themeWithoutExtensionsFallsBackByBrightness()
    {
        for (auto b : {ZelBrightness::light, ZelBrightness::dark}) {
            ZelThemeData bare = ZelTheme::build(b);
            // Leaves the brightness in place and removes all three token sets, so the accessors
            // have nothing but the brightness to go by.
            bare.extensions.clear();
            QWidget root;
            new ZelThemeScope(&root, bare);
            QCOMPARE(ZelThemeContext::zel(&root), ZelTheme::colorsFor(b));
            QCOMPARE(ZelThemeContext::zelShadows(&root), ZelTheme::shadowsFor(b));
        }
        // No scope at all: the application theme (light by default).
        QCOMPARE(ZelThemeContext::zel(nullptr), ZelColors::light());
    }

    // The child exists before the change and has no scope of its own, so it has to read the new
    // theme through its parent. One setTheme() call gives exactly one signal.
    void themeChangeReachesEveryWidget()
    {
        QWidget root;
        auto *scope = new ZelThemeScope(&root, ZelTheme::light());
        auto *child = new QWidget(&root);
        QSignalSpy changed(scope, &ZelThemeScope::themeChanged);
        scope->setTheme(ZelTheme::dark());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(ZelThemeContext::zel(child), ZelColors::dark());
    }

    // Both ends must come back exactly, without rounding drift, and a blend must treat plain
    // tokens, palette members and ramp steps alike.
    void colorInterpolation()
    {
        const ZelColors &a = ZelColors::light();
        const ZelColors &b = ZelColors::dark();
        QCOMPARE(lerpColors(a, b, 0.0), a);
        QCOMPARE(lerpColors(a, b, 1.0), b);
        const ZelColors mid = lerpColors(a, b, 0.5);
        QCOMPARE(mid.surface, ZelColor::lerp(a.surface, b.surface, 0.5));
        QCOMPARE(mid.primary.fill, ZelColor::lerp(a.primary.fill, b.primary.fill, 0.5));
        QCOMPARE(mid.scale4.steps[5], ZelColor::lerp(a.scale4.steps[5], b.scale4.steps[5], 0.5));
        // The avatar colours are the same in both themes, so a blend leaves them unchanged.
        QCOMPARE(mid.avatarColors, a.avatarColors);
        // Each channel is blended on its own, without premultiplying: alpha and blue both go from
        // 0 to 255, and the middle, 127.5, rounds up to 128, or 0x80.
        QCOMPARE(ZelColor::lerp(ZelColor(0x00000000), ZelColor(0xFF0000FF), 0.5),
                 ZelColor(0x80000080));
        // Another kind of extension, or none, leaves the receiver unchanged.
        QCOMPARE(lerpColors(a, ZelShadows::dark(), 0.7), a);
        // std::monostate stands for a missing extension.
        QCOMPARE(lerpColors(a, std::monostate{}, 0.7), a);
    }

    // Shadows do not blend but switch from one list to the other at 0.5, while the legacy colours
    // blend continuously.
    void shadowAndLegacyInterpolation()
    {
        const ZelShadows &a = ZelShadows::light();
        const ZelShadows &b = ZelShadows::dark();
        QCOMPARE(lerpShadows(a, b, 0.49), a);
        QCOMPARE(lerpShadows(a, b, 0.5), b);
        // A NaN compares false with 0.5 in either direction, so the receiver has to be the result
        // when the test for the second half fails.
        QCOMPARE(lerpShadows(a, b, std::nan("")), a);
        QCOMPARE(lerpShadows(a, ZelColors::dark(), 0.9), a);
        const AppThemeData l = ZelTheme::legacyFor(ZelBrightness::light);
        const AppThemeData d = ZelTheme::legacyFor(ZelBrightness::dark);
        QCOMPARE(lerpAppThemeData(l, d, 1.0), d);
        QCOMPARE(lerpAppThemeData(l, d, 0.25).primary, ZelColor::lerp(l.primary, d.primary, 0.25));
        QCOMPARE(lerpAppThemeData(l, ZelShadows::dark(), 0.5), l);
    }

    // The whole theme between light and dark: its colours, text styles and
    // token sets blend; the brightness and the shadows switch halfway.
    void themeInterpolation()
    {
        const ZelThemeData &a = ZelTheme::light();
        const ZelThemeData &b = ZelTheme::dark();
        QCOMPARE(lerpTheme(a, b, 0.0), a);
        QCOMPARE(lerpTheme(a, b, 1.0), b);
        // A quarter of the way keeps both behaviours apart: colours have moved by 0.25, while
        // whatever switches halfway must still be the light side's.
        const ZelThemeData early = lerpTheme(a, b, 0.25);
        QCOMPARE(early.brightness(), ZelBrightness::light);
        QCOMPARE(early.colorScheme.surface,
                 ZelColor::lerp(a.colorScheme.surface, b.colorScheme.surface, 0.25));
        QCOMPARE(early.scaffoldBackground,
                 ZelColor::lerp(a.scaffoldBackground, b.scaffoldBackground, 0.25));
        QCOMPARE(early.textTheme.bodyLarge.color,
                 ZelColor::lerp(a.textTheme.bodyLarge.color, b.textTheme.bodyLarge.color, 0.25));
        // Both themes use the same type scale, so the size stays put while the style's colour
        // blends.
        QCOMPARE(early.textTheme.bodyLarge.size, a.textTheme.bodyLarge.size);
        QCOMPARE(*early.extension<ZelColors>(),
                 lerpColors(ZelColors::light(), ZelColors::dark(), 0.25));
        QCOMPARE(*early.extension<ZelShadows>(), ZelShadows::light());
        QCOMPARE(early.extension<AppThemeData>()->primary,
                 ZelColor::lerp(ZelTheme::legacyFor(ZelBrightness::light).primary,
                                ZelTheme::legacyFor(ZelBrightness::dark).primary, 0.25));
        QCOMPARE(early.cupertino, a.cupertino);
        // Exactly 0.5 already counts as the second half, as it does in lerpShadows().
        const ZelThemeData late = lerpTheme(a, b, 0.5);
        QCOMPARE(late.brightness(), ZelBrightness::dark);
        QCOMPARE(*late.extension<ZelShadows>(), ZelShadows::dark());
        QCOMPARE(late.cupertino, b.cupertino);
        // What the theme gives Qt's own widgets follows its own tokens.
        QCOMPARE(ZelTheme::palette(early).color(QPalette::Text),
                 lerpColors(ZelColors::light(), ZelColors::dark(), 0.25).textPrimary.q());
        // A set only one side has is kept as it is.
        ZelThemeData bare = b;
        bare.extensions.clear();
        QCOMPARE(*lerpTheme(a, bare, 0.25).extension<ZelColors>(), ZelColors::light());
        // Even at 0.25, where switching values still follow the first theme, a set found only in
        // the second is taken whole instead of being left out or faded.
        QCOMPARE(*lerpTheme(bare, a, 0.25).extension<ZelColors>(), ZelColors::light());
    }

    // The medium class includes both its limits: 600 and 1024 are medium, 599.9 is compact and
    // 1024.1 is expanded. A NaN fails both upper-limit comparisons and so ends up as expanded.
    void windowSize_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<ZelWindowSize>("expected");
        QTest::newRow("599.9") << 599.9 << ZelWindowSize::compact;
        QTest::newRow("600") << 600.0 << ZelWindowSize::medium;
        QTest::newRow("1024") << 1024.0 << ZelWindowSize::medium;
        QTest::newRow("1024.1") << 1024.1 << ZelWindowSize::expanded;
        QTest::newRow("not a number") << std::nan("") << ZelWindowSize::expanded;
    }
    void windowSize()
    {
        QFETCH(double, width);
        QFETCH(ZelWindowSize, expected);
        QCOMPARE(ZelBreakpoints::forWidth(width), expected);
    }

    // The child keeps its own small default size throughout, so the change to expanded at 1100
    // shows that the window's width is what counts. Without a widget the answer is expanded.
    void windowSizeOfWidget()
    {
        QWidget window;
        window.resize(599, 800);
        auto *child = new QWidget(&window);
        QCOMPARE(ZelBreakpoints::of(child), ZelWindowSize::compact);
        window.resize(1100, 800);
        QCOMPARE(ZelBreakpoints::of(child), ZelWindowSize::expanded);
        QCOMPARE(ZelBreakpoints::of(nullptr), ZelWindowSize::expanded);
    }

    // The shorter side decides and has to be at least 600: 700x500 is wide enough but only 500
    // high, so it is no tablet, while 600x600 just is.
    void tablet_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("tablet");
        QTest::newRow("700x500") << QSizeF(700, 500) << false;
        QTest::newRow("600x900") << QSizeF(600, 900) << true;
        QTest::newRow("599x900") << QSizeF(599, 900) << false;
        QTest::newRow("600x600") << QSizeF(600, 600) << true;
    }
    void tablet()
    {
        QFETCH(QSizeF, size);
        QFETCH(bool, tablet);
        QCOMPARE(ZelBreakpoints::isTabletSize(size), tablet);
        QWidget window;
        window.resize(size.toSize());
        QCOMPARE(ZelBreakpoints::isTabletDevice(&window), tablet);
    }

    // The last column is the expected decision; the others are its inputs. In automatic mode each
    // of low end, thermal, no animations and high contrast is enough to stop the blur, and the
    // rows set them one at a time to prove it.
    void glassDecision_data()
    {
        QTest::addColumn<ZelGlassMode>("mode");
        QTest::addColumn<bool>("lowEnd");
        QTest::addColumn<bool>("thermal");
        QTest::addColumn<bool>("hasMedia");
        QTest::addColumn<bool>("noAnimations");
        QTest::addColumn<bool>("highContrast");
        QTest::addColumn<bool>("blur");
        using M = ZelGlassMode;
        QTest::newRow("on beats high contrast")
            << M::on << true << true << true << true << true << true;
        QTest::newRow("off never blurs")
            << M::off << false << false << false << false << false << false;
        QTest::newRow("auto plain")
            << M::automatic << false << false << true << false << false << true;
        QTest::newRow("auto low end")
            << M::automatic << true << false << true << false << false << false;
        QTest::newRow("auto thermal")
            << M::automatic << false << true << true << false << false << false;
        // Without media data the two accessibility flags never reach decide(), so blur stays on
        // although both columns are true.
        QTest::newRow("auto no media")
            << M::automatic << false << false << false << true << true << true;
        QTest::newRow("auto no animations")
            << M::automatic << false << false << true << true << false << false;
        QTest::newRow("auto high contrast")
            << M::automatic << false << false << true << false << true << false;
    }
    void glassDecision()
    {
        QFETCH(ZelGlassMode, mode);
        QFETCH(bool, lowEnd);
        QFETCH(bool, thermal);
        QFETCH(bool, hasMedia);
        QFETCH(bool, noAnimations);
        QFETCH(bool, highContrast);
        QFETCH(bool, blur);
        // An empty optional stands for a missing media description, which differs from one whose
        // flags are all false.
        std::optional<ZelMediaData> media;
        if (hasMedia)
            media = ZelMediaData{QSizeF(800, 600), {}, noAnimations, highContrast};
        QCOMPARE(ZelGlassPolicy::decide(mode, lowEnd, thermal, media), blur);
    }

    // The frame report's name of the glass, from the three settings alone.
    void glassReportedMode_data()
    {
        QTest::addColumn<ZelGlassMode>("mode");
        QTest::addColumn<bool>("lowEnd");
        QTest::addColumn<bool>("thermal");
        QTest::addColumn<QString>("expected");
        QTest::newRow("off") << ZelGlassMode::off << false << true << "solid";
        QTest::newRow("on") << ZelGlassMode::on << true << true << "blur";
        // Both savers are set: thermal has to be reported ahead of low end, which on its own is
        // called solid.
        QTest::newRow("auto thermal") << ZelGlassMode::automatic << true << true << "thermal";
        QTest::newRow("auto low end") << ZelGlassMode::automatic << true << false << "solid";
        QTest::newRow("auto") << ZelGlassMode::automatic << false << false << "blur";
    }
    // Goes through the shared policy object rather than decide(), so each row sets all three
    // values and relies on cleanup() afterwards.
    void glassReportedMode()
    {
        QFETCH(ZelGlassMode, mode);
        QFETCH(bool, lowEnd);
        QFETCH(bool, thermal);
        QFETCH(QString, expected);
        ZelGlassPolicy &policy = ZelGlassPolicy::instance();
        policy.setMode(mode);
        policy.setLowEndDevice(lowEnd);
        policy.setThermalSaver(thermal);
        QCOMPARE(policy.reportedMode(), expected);
    }

    void policyStartsAutomaticAndSignalsChanges()
    {
        ZelGlassPolicy &policy = ZelGlassPolicy::instance();
        QCOMPARE(policy.mode(), ZelGlassMode::automatic);
        QVERIFY(!policy.lowEndDevice());
        QVERIFY(!policy.thermalSaver());
        QWidget window;
        QVERIFY(policy.blurOf(&window));
        // The spy starts after the first blur query, so only the changes below are counted.
        QSignalSpy changes(&policy, &ZelGlassPolicy::changes);
        // A change of the platform's settings must be passed on by the policy as its own signal,
        // because it can alter the decision.
        ZelPlatformSettings::instance().setHighContrast(true);
        QVERIFY(!policy.blurOf(&window));
        policy.setMode(ZelGlassMode::on);
        QVERIFY(policy.blurOf(&window));
        policy.setThermalSaver(true);
        policy.setThermalSaver(true); // no change, no signal
        // One signal each for high contrast, the mode and the first thermal call; the repeated
        // call adds none.
        QCOMPARE(changes.size(), 3);
        QCOMPARE(policy.effectiveModeName(&window), QStringLiteral("on"));
    }
};

// The tests create widgets, which need a QApplication to exist first.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstThemeAccess test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_theme_access.moc"
