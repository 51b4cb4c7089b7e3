#include "screens/home/home_screen.h"

#include "api/rpc/api_config.h"
#include "app_localizations.h"
#include "core/actor_open/actor_commands.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/callkit/engine/call_kit.h"
#include "core/global_provider.h"
#include "core/routing/zel_router.h"
#include "core/storage/storage.h"
#include "core/ui/clock_delay.h"
#include "core/ui/permission_service.h"
#include "kit_empty_state.h"
#include "kit_round_button.h"
#include "providers/settings_notifier.h"
#include "providers/zel.h"
#include "screens/ai_console/ai_console_screen.h"
#include "screens/home/events_list.h"
#include "screens/home/home_adaptive_layout.h"
#include "screens/home/home_nav_bar.h"
#include "screens/settings/review_controller.h"
#include "screens/settings/whats_new_controller.h"
#include "screens/workspaces/home_workspace_sidebar.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "widgets/ui/loader_service.h"
#include "zel_icon.h"
#include "zel_localization_scope.h"
#include "zel_modal_sheet.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zel {

namespace {
Clock *g_clock = nullptr;

void defaultAiOpener(QWidget *context, bool aiAgent)
{
    Q_UNUSED(context)
    if (aiAgent) {
        // A plain page: the console has no location of its own.
        ZelRouter::instance().pushPage(QStringLiteral("AiConsoleScreen"),
                                       [] { return new AiConsoleScreen; });
        return;
    }
    // The workspace's AI chat, opened on "/chat" under the loader.
    detached(
        []() -> QCoro::Task<> {
            try {
                auto open = LoaderService::show(zelNotifier().commands().widgetChatCreate());
                co_await std::move(open);
            } catch (const std::exception &e) {
                slog().warning(QStringLiteral("ai chat open failed"), QString::fromUtf8(e.what()));
            }
        }(),
        QStringLiteral("home_ai_chat"));
}

HomeScreen::WhatsNewStep &whatsNewStep()
{
    static HomeScreen::WhatsNewStep step;
    return step;
}

HomeScreen::ReviewStep &reviewStep()
{
    static HomeScreen::ReviewStep step;
    return step;
}

QCoro::Task<std::optional<WhatsNewDecision>> askWhatsNew(QWidget *context)
{
    if (whatsNewStep()) {
        auto step = whatsNewStep()(context);
        co_return co_await std::move(step);
    }
    auto shown = appWhatsNew().maybeShowAuto(context);
    co_return co_await std::move(shown);
}

QCoro::Task<> askReview(QWidget *context)
{
    if (reviewStep()) {
        auto step = reviewStep()(context);
        co_await std::move(step);
        co_return;
    }
    auto request = appReview().maybeRequest();
    co_await std::move(request);
}

HomeScreen::AiOpener &aiOpener()
{
    static HomeScreen::AiOpener opener = defaultAiOpener;
    return opener;
}

} // namespace

void HomeScreen::setClockForTest(Clock *clock)
{
    g_clock = clock;
}

void HomeScreen::setPromptSteps(WhatsNewStep whatsNew, ReviewStep review)
{
    whatsNewStep() = std::move(whatsNew);
    reviewStep() = std::move(review);
}

void HomeScreen::setAiOpener(AiOpener opener)
{
    aiOpener() = opener ? std::move(opener) : AiOpener(defaultAiOpener);
}

namespace {
// The screen's column trades the sidebar and the tab bar around placing the
// frame at a new size, so that the list is never laid out in a width it will
// not keep (its rows would be measured twice and drift): a sidebar that goes
// goes before the frame is placed; one that comes, after (showing it lays its
// row out at once, at the frame's size of that moment). The layout runs before
// the screen's own resize event.
class HomeScreenColumn : public QVBoxLayout
{
public:
    HomeScreenColumn(QWidget *parent, std::function<void(bool placed)> follow)
        : QVBoxLayout(parent)
        , m_follow(std::move(follow))
    {}
    void setGeometry(const QRect &rect) override
    {
        const bool resized = rect.size() != m_placed;
        m_placed = rect.size();
        if (resized)
            m_follow(false);
        QVBoxLayout::setGeometry(rect);
        if (resized)
            m_follow(true);
    }

private:
    std::function<void(bool placed)> m_follow;
    QSize m_placed;
};
} // namespace

HomeScreen::HomeScreen(QString tab, QWidget *parent)
    : ZelWidget(parent)
    , m_tab(homeTabFromQuery(tab))
{
    setObjectName(QStringLiteral("HomeScreen"));
    auto *layout = new HomeScreenColumn(this, [this](bool placed) {
        // A sidebar that goes, before placing; one that comes, after.
        if (placed == HomeAdaptiveLayout::showsSidebar(this))
            followBreakpoint();
    });
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&zelNotifier(), &Zel::changed, this, &HomeScreen::onStateChanged);
    m_workspace = zelNotifier().state().workspace;
    // Until it is shown in its window the width is not the one the screen
    // will have: a build now would be thrown away (and its first page loaded
    // twice).
    if (parent)
        rebuild();
}

HomeScreen::~HomeScreen() = default;

namespace {
// Whether two workspaces show the same destinations.
bool sameShape(const ZelSelectedWorkspace &a, const ZelSelectedWorkspace &b)
{
    const auto ai = [](const ZelSelectedWorkspace &w) {
        return w.config && !w.config->widgetAiConsoleRef.isEmpty();
    };
    return ai(a) == ai(b);
}
} // namespace

void HomeScreen::onStateChanged()
{
    const std::optional<ZelSelectedWorkspace> next = zelNotifier().state().workspace;
    if (next && m_workspace && m_list && sameShape(*next, *m_workspace)) {
        // The list stays and reloads for another workspace.
        m_workspace = next;
        m_list->setWorkspace(*next);
        return;
    }
    const bool unchanged = !next && !m_workspace;
    m_workspace = next;
    if (!unchanged && m_built)
        rebuild();
}

void HomeScreen::rebuild()
{
    m_built = true;
    m_list = nullptr;
    m_navBar = nullptr;
    if (!m_workspace) {
        QWidget *old = m_root;
        m_layout = nullptr;
        m_root = m_noWorkspace = buildNoWorkspace();
        replaceRoot(old);
        return;
    }
    m_sidebarShown = HomeAdaptiveLayout::showsSidebar(this);
    QWidget *body = buildBody();
    if (m_layout) {
        // The frame and its sidebar stay; only the body is new (another tab).
        m_layout->setBody(body);
        m_layout->setSidebarShown(m_sidebarShown);
        if (m_sidebar)
            m_sidebar->setCurrentTab(m_tab);
        Q_EMIT rebuilt();
        return;
    }
    QWidget *old = m_root;
    m_noWorkspace = nullptr;
    m_root = m_layout =
        new HomeAdaptiveLayout([this] { return buildSidebar(); }, body, m_sidebarShown);
    replaceRoot(old);
}

QWidget *HomeScreen::buildBody()
{
    if (m_tab != 0 && m_tab != 1)
        return new QWidget;
    if (!m_sidebarShown)
        m_navBar = new HomeNavBar(
            m_tab, [this](int i) { onTabSelected(i); }, this);
    m_list = new EventsList(*m_workspace, m_navBar,
                            m_tab == 1 ? SmartListType::chats : SmartListType::events);
    m_list->setProperty("zelKey",
                        m_tab == 1 ? QStringLiteral("home_chats") : QStringLiteral("home_events"));
    return m_list;
}

void HomeScreen::replaceRoot(QWidget *old)
{
    layout()->addWidget(m_root);
    if (old) {
        layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    Q_EMIT rebuilt();
}

void HomeScreen::applyBreakpoint()
{
    // Only the sidebar and the tab bar trade places: the list keeps its chip,
    // its loaded pages and its scroll position.
    m_sidebarShown = HomeAdaptiveLayout::showsSidebar(this);
    m_layout->setSidebarShown(m_sidebarShown);
    if (!m_list)
        return;
    m_navBar = m_sidebarShown ? nullptr
                              : new HomeNavBar(
                                    m_tab, [this](int i) { onTabSelected(i); }, this);
    m_list->setBottomBar(m_navBar);
}

QWidget *HomeScreen::buildSidebar()
{
    auto *sidebar = new HomeWorkspaceSidebar(m_tab, [this](int i) { onTabSelected(i); });
    m_sidebar = sidebar;
    return sidebar;
}

QWidget *HomeScreen::buildNoWorkspace()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto *menu = new KitRoundButton(
        QStringLiteral("packages/zelvaro_sdk/assets/icons/interface__menu_burger_horizontal.svg"),
        l10n.settingsTitle(), [] { ZelRouter::instance().push(QStringLiteral("/settings")); });
    menu->setObjectName(QStringLiteral("homeNoWorkspaceMenu"));
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 0);
    bar->addWidget(menu);
    bar->addStretch(1);
    column->addLayout(bar);
    auto *select = new QPushButton(l10n.homeSelectWorkspace());
    select->setObjectName(QStringLiteral("homeSelectWorkspace"));
    connect(select, &QPushButton::clicked, this,
            [] { ZelRouter::instance().go(QStringLiteral("/workspaces")); });
    column->addStretch(1);
    column->addWidget(
        new KitEmptyState(
            QStringLiteral("packages/zelvaro_sdk/assets/icons/general__briefcase.svg"),
            l10n.homeNoWorkspaceTitle(), l10n.homeNoWorkspaceMessage(), select),
        0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

void HomeScreen::onTabSelected(int index)
{
    ZelAnalytics::instance().track(ZelEvents::homeTabSelected(homeTabName(index)));
    if (index == 0)
        detached(Storage::homeTabSet(QStringLiteral("events")), QStringLiteral("home_tab_set"));
    else if (index == 1)
        detached(Storage::homeTabSet(QStringLiteral("chats")), QStringLiteral("home_tab_set"));
    else if (index == 2) {
        // The AI destination opens a page or a chat; the tab stays.
        const bool agent = m_workspace && m_workspace->config && m_workspace->config->aiAgent;
        aiOpener()(this, agent);
        return;
    }
    if (index == m_tab)
        return;
    m_tab = index;
    rebuild();
}

void HomeScreen::showEvent(QShowEvent *event)
{
    if (!m_built)
        rebuild();
    ZelWidget::showEvent(event);
    if (m_firstShown)
        return;
    m_firstShown = true;
    // After the first frame: the shown page has been painted once the posted
    // paint has run, which a zero timer follows.
    QTimer::singleShot(0, this,
                       [this] { detached(afterFirstInit(), QStringLiteral("home_first_frame")); });
}

void HomeScreen::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    followBreakpoint();
}

void HomeScreen::followBreakpoint()
{
    if (m_built && m_workspace && m_layout &&
        HomeAdaptiveLayout::showsSidebar(this) != m_sidebarShown)
        applyBreakpoint();
}

bool HomeScreen::isTopRoute() const
{
    // A sheet over home is on top of it: the prompts wait for another start.
    if (ZelModalSheet::covers(this))
        return false;
    ZelRouter &router = ZelRouter::instance();
    if (router.stack().isEmpty() || !router.host())
        return true; // a screen without a route
    QWidget *top = router.currentPage();
    return top && (top == this || top->isAncestorOf(this));
}

QCoro::Task<> HomeScreen::afterFirstInit()
{
    QPointer<HomeScreen> self(this);
    const auto finish = [self] {
        if (!self)
            return;
        self->m_sequenceDone = true;
        Q_EMIT self->firstFrameSequenceFinished();
    };
    if (CallKit::instance().IsActiveCall()) {
        auto title = Storage::callTitleGetAndDel();
        co_await std::move(title);
        finish();
        co_return;
    }
    if (!zelNotifier().state().workspace) {
        ZelRouter::instance().go(QStringLiteral("/workspaces"));
        finish();
        co_return;
    }
    auto wait = clockDelay(g_clock ? *g_clock : Clock::system(), 1000);
    co_await std::move(wait);
    if (!self)
        co_return;
    auto permissions = PermissionService::requestAllForApp();
    co_await std::move(permissions);
    if (!self)
        co_return;
    Settings &settings = GlobalProvider::instance().read<Settings>();
    if (settings.state().isPushEnabled.value_or(false))
        detached(settings.setPush(true), QStringLiteral("home_set_push"));
    if (self->isTopRoute()) {
        auto whatsNew = askWhatsNew(self.data());
        const std::optional<WhatsNewDecision> decision = co_await std::move(whatsNew);
        if (self && (!decision || !decision->note)) {
            auto review = askReview(self.data());
            co_await std::move(review);
        }
    }
    finish();
}

} // namespace zel
