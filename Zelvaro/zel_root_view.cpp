/*
 * Builds the root of the window: theme and language scopes, the page stack the router fills, the
 * loader's overlay and the connection notice. Settings changes run applySettings(), and router
 * changes run logScreen(). The first show starts loading the preferences and reports the first
 * screen.
 */
#include "Zelvaro/zel_root_view.h"

#include "Zelvaro/app_routes.h"
#include "Zelvaro/connection_notice.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_perf.h"
#include "core/global_provider.h"
#include "core/routing/zel_router.h"
#include "providers/settings_notifier.h"
#include "theme/zel_animated_theme.h"
#include "theme/zel_theme.h"
#include "theme/zel_theme_context.h"
#include "utils/detached.h"
#include "widgets/ui/loader_service.h"
#include "zel_l10n.h"
#include "zel_localization_scope.h"

#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zel {

ZelRootView::ZelRootView(QWidget *parent)
    : QWidget(parent)
    , m_pages(new QStackedWidget(this))
    , m_theme(new ZelThemeScope(this, ZelTheme::light()))
    , m_themeBlend(new ZelAnimatedTheme(m_theme))
    , m_l10n(new ZelLocalizationScope(this))
{
    setObjectName(QStringLiteral("ZelRootView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    Settings &settings = GlobalProvider::instance().read<Settings>();
    m_l10n->follow(&settings.languageSource());
    connect(&settings, &Settings::changed, this, &ZelRootView::applySettings);
    // The signal covers later changes; this call applies the settings as they stand now.
    applySettings();

    ZelRouter &router = ZelRouter::instance();
    // Routes and wrapper are in place before the host and the first navigation, so the first page
    // is found in the table and gets its update gate.
    installAppRoutes();
    router.setPageWrapper([](QWidget *page) -> QWidget * { return new UpdateGate(page); });
    router.setHost(m_pages);
    // A stack that already has pages is kept.
    if (router.stack().isEmpty())
        router.go(QStringLiteral("/"));
    connect(&router, &ZelRouter::changed, this, &ZelRootView::logScreen);
    LoaderService::setOverlayHost(this);
    m_connection = new ConnectionNotice(this);
}

ZelRootView::~ZelRootView()
{
    ZelRouter &router = ZelRouter::instance();
    // Another root view may have become the host since; its pages must not be detached.
    if (router.host() == m_pages)
        router.setHost(nullptr);
}

void ZelRootView::applySettings()
{
    const ZelSettings &state = GlobalProvider::instance().read<Settings>().state();
    const ZelThemeData &theme =
        state.brightness == ZelBrightness::dark ? ZelTheme::dark() : ZelTheme::light();
    // A switch between light and dark blends over 200 ms once the window is shown.
    m_themeBlend->setTheme(theme);
    ZelThemeScope::setAppTheme(theme);
}

void ZelRootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears, but the preferences are loaded once.
    if (m_firstFrame)
        return;
    m_firstFrame = true;
    QPointer<ZelRootView> self(this);
    // After the first frame: load the preferences, then report the screen.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        detached(GlobalProvider::instance().read<Settings>().init(),
                 QStringLiteral("settings_init"));
        self->logScreen();
    });
}

void ZelRootView::logScreen()
{
    const QString path = ZelRouter::instance().screenPath();
    // Compares with the last report alone: A, A, B, A is logged as A, B, A.
    if (path.isEmpty() || path == m_lastLogged)
        return;
    m_lastLogged = path;
    detached(ZelAnalytics::instance().logScreen(path), QStringLiteral("log_screen"));
    ZelPerf::instance().onRoute(path);
}

} // namespace zel
