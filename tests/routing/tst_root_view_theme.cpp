// The root view's theme: a switch between light and dark blends the colours
// over 200 ms, and every page takes the large body style as its default text.
#include "Zelvaro/app_routes.h"
#include "Zelvaro/placeholder_page.h"
#include "Zelvaro/zel_root_view.h"
#include "core/global_provider.h"
#include "core/routing/zel_router.h"
#include "core/storage/storage.h"
#include "providers/settings_notifier.h"
#include "providers/zel.h"
#include "theme/zel_animated_theme.h"
#include "theme/zel_media_query.h"
#include "theme/zel_theme.h"
#include "theme/zel_theme_context.h"
#include "theme/zel_theme_lerp.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QVariantAnimation>

using namespace zel;

namespace {
ZelColor surfaceOf(const ZelThemeData &theme)
{
    return themeColors(theme).surface;
}
} // namespace

class TstRootViewTheme : public QObject
{
    Q_OBJECT

    Settings &settings() { return GlobalProvider::instance().read<Settings>(); }

    // The root view showing a plain page, shown and past its first frame.
    std::unique_ptr<ZelRootView> showRoot()
    {
        auto root = std::make_unique<ZelRootView>();
        // A page that is still a placeholder paints nothing but the surface;
        // the signed-in state lets the route show it.
        ZelState state;
        state.user = ZelUser{};
        zelNotifier().setStateForTest(state);
        ZelRouter::instance().pushPage(QStringLiteral("placeholder"), [] {
            return new PlaceholderPage(QStringLiteral("Placeholder"), QString());
        });
        root->resize(480, 360);
        root->show();
        if (!QTest::qWaitForWindowExposed(root.get()))
            return nullptr;
        // The preferences are loaded after the first frame, before the screen log.
        if (!QTest::qWaitFor([&] { return !root->lastLoggedScreen().isEmpty(); }))
            return nullptr;
        return root;
    }
    PlaceholderPage *page(ZelRootView &root)
    {
        return root.pages()->currentWidget()->findChild<PlaceholderPage *>();
    }
    // The page's colour in the middle of the window, as drawn.
    QColor drawn(ZelRootView &root)
    {
        const QImage image = root.grab().toImage();
        return image.pixelColor(image.width() / 2, 8);
    }

private Q_SLOTS:
    void init()
    {
        ZelRouter::instance().resetForTest();
        Storage::settings().remove(QLatin1String(Storage::kTheme));
        settings().resetForTest();
        ZelPlatformSettings::instance().setDisableAnimations(false);
    }
    void cleanup()
    {
        ZelRouter::instance().resetForTest();
        ZelPlatformSettings::instance().setDisableAnimations(false);
    }

    void toggleBlendsOverTheDuration()
    {
        auto root = showRoot();
        QVERIFY(root);
        PlaceholderPage *shown = page(*root);
        QVERIFY(shown);
        const ZelThemeData &light = ZelTheme::light();
        const ZelThemeData &dark = ZelTheme::dark();
        QCOMPARE(ZelThemeContext::theme(shown), light);
        QCOMPARE(drawn(*root), surfaceOf(light).q());

        QCoro::waitFor(settings().toggleTheme());
        QCOMPARE(settings().state().brightness, ZelBrightness::dark);
        ZelAnimatedTheme *blend = root->themeBlend();
        QVERIFY(blend->isRunning());
        QCOMPARE(blend->animation()->duration(), 200);
        QCOMPARE(blend->target(), dark);
        blend->animation()->pause();

        // Halfway: every token is between the two themes, on screen too.
        blend->animation()->setCurrentTime(100);
        const ZelColor mid = ZelColor::lerp(surfaceOf(light), surfaceOf(dark), 0.5);
        QVERIFY(mid != surfaceOf(light) && mid != surfaceOf(dark));
        QCOMPARE(ZelThemeContext::zel(shown).surface, mid);
        QCOMPARE(
            ZelThemeContext::zel(shown).textPrimary,
            ZelColor::lerp(ZelColors::light().textPrimary, ZelColors::dark().textPrimary, 0.5));
        QCOMPARE(root->palette().color(QPalette::Window),
                 ZelColor::lerp(light.scaffoldBackground, dark.scaffoldBackground, 0.5).q());
        QCOMPARE(drawn(*root), mid.q());

        // A quarter in: a quarter of the way.
        blend->animation()->setCurrentTime(50);
        QCOMPARE(ZelThemeContext::zel(shown).surface,
                 ZelColor::lerp(surfaceOf(light), surfaceOf(dark), 0.25));

        // At the end: the dark theme itself.
        blend->animation()->setCurrentTime(200);
        QVERIFY(!blend->isRunning());
        QCOMPARE(ZelThemeContext::theme(shown), dark);
        QCOMPARE(drawn(*root), surfaceOf(dark).q());
    }

    // Switching back during a blend starts from the colours on screen.
    void toggleDuringBlendStartsFromScreen()
    {
        auto root = showRoot();
        QVERIFY(root);
        PlaceholderPage *shown = page(*root);
        ZelAnimatedTheme *blend = root->themeBlend();
        QCoro::waitFor(settings().toggleTheme());
        blend->animation()->pause();
        blend->animation()->setCurrentTime(100);
        const ZelColor onScreen = ZelThemeContext::zel(shown).surface;

        QCoro::waitFor(settings().toggleTheme());
        QCOMPARE(settings().state().brightness, ZelBrightness::light);
        QVERIFY(blend->isRunning());
        QCOMPARE(blend->target(), ZelTheme::light());
        blend->animation()->pause();
        blend->animation()->setCurrentTime(100);
        QCOMPARE(ZelThemeContext::zel(shown).surface,
                 ZelColor::lerp(onScreen, surfaceOf(ZelTheme::light()), 0.5));
        blend->animation()->setCurrentTime(200);
        QCOMPARE(ZelThemeContext::theme(shown), ZelTheme::light());
    }

    // Without animations (the platform asks) the theme switches at once.
    void reducedMotionSwitchesAtOnce()
    {
        ZelPlatformSettings::instance().setDisableAnimations(true);
        auto root = showRoot();
        QVERIFY(root);
        QCoro::waitFor(settings().toggleTheme());
        QVERIFY(!root->themeBlend()->isRunning());
        QCOMPARE(ZelThemeContext::theme(page(*root)), ZelTheme::dark());
        QCOMPARE(drawn(*root), surfaceOf(ZelTheme::dark()).q());
    }

    // Text that sets no style of its own is in the large body style.
    void defaultTextStyleIsLargeBody()
    {
        auto root = showRoot();
        QVERIFY(root);
        auto *plain = new QLabel(QStringLiteral("plain"), page(*root));
        const ZelTextStyle &body = ZelTheme::light().textTheme.bodyLarge;
        QVERIFY(body.size != ZelTheme::light().textTheme.bodyMedium.size);
        QCOMPARE(plain->font().pixelSize(), qRound(body.size));
        QCOMPARE(plain->font().weight(), QFont::Weight(body.weight));
        QCOMPARE(plain->font().family(), zelFontFamily());
        // A theme switch keeps it.
        ZelPlatformSettings::instance().setDisableAnimations(true);
        QCoro::waitFor(settings().toggleTheme());
        QCOMPARE(plain->font().pixelSize(), qRound(ZelTheme::dark().textTheme.bodyLarge.size));
    }
};

QTEST_MAIN(TstRootViewTheme)
#include "tst_root_view_theme.moc"
