/*
 * Connects the workspace sidebar's view to the session, the notifications, the stored workspaces
 * and the keyboard. Changes end in refresh(), which hands the view a complete new set of values
 * and starts a read of the workspace list when the selection has changed. Clicks and the digit
 * shortcuts meet in select(), which reports the choice and starts the switch. The key filter
 * covers the whole application, so onKey() decides whether a press belongs to this sidebar.
 */
#include "screens/workspaces/home_workspace_sidebar.h"

#include "api/api_failure.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/routing/app_route.h"
#include "core/routing/zel_router.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "providers/zel.h"
#include "screens/notifications/notification_center.h"
#include "screens/workspaces/home_nav_destination.h"
#include "screens/workspaces/workspace_sidebar.h"
#include "screens/workspaces/workspace_switch.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "zel_localization_scope.h"
#include "zel_modal_sheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zel {

HomeWorkspaceSidebar::HomeWorkspaceSidebar(int currentTab, std::function<void(int)> onTabSelected,
                                           QWidget *parent)
    : QWidget(parent)
    , m_currentTab(currentTab)
    , m_onTabSelected(std::move(onTabSelected))
{
    setObjectName(QStringLiteral("home_workspace_sidebar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Starts with empty values; the refresh() at the end of the constructor fills it.
    m_view = new WorkspaceSidebar({});
    layout->addWidget(m_view);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    // Every key event of the application passes here while the sidebar exists.
    qApp->installEventFilter(this);
    loadCollapsed();
    connect(&zelNotifier(), &Zel::changed, this, &HomeWorkspaceSidebar::refresh);
    connect(&notificationCenter(), &NotificationCenter::changed, this,
            &HomeWorkspaceSidebar::refresh);
    refresh();
}

HomeWorkspaceSidebar::~HomeWorkspaceSidebar()
{
    qApp->removeEventFilter(this);
}

void HomeWorkspaceSidebar::setCurrentTab(int tab)
{
    if (tab == m_currentTab)
        return;
    m_currentTab = tab;
    refresh();
}

std::optional<QString> HomeWorkspaceSidebar::selectedId() const
{
    const auto &workspace = zelNotifier().state().workspace;
    return workspace ? std::optional<QString>(workspace->id) : std::nullopt;
}

void HomeWorkspaceSidebar::loadCollapsed()
{
    // An unreadable preference leaves the sidebar as it is.
    const QVariant stored = Storage::settings().value(QLatin1String(kCollapsedKey));
    if (!stored.isValid())
        return;
    // Compared as text because a settings file may give a boolean back as a string. Anything but
    // "true" or "false" counts as unreadable.
    const QString text = stored.toString();
    bool value = false;
    if (text == QLatin1String("true"))
        value = true;
    else if (text != QLatin1String("false"))
        return;
    if (value != m_collapsed) {
        m_collapsed = value;
        refresh();
    }
}

void HomeWorkspaceSidebar::toggleCollapsed()
{
    m_collapsed = !m_collapsed;
    refresh();
    ZelAnalytics::instance().track(ZelEvents::homeSidebarToggled(m_collapsed));
    QSettings &settings = Storage::settings();
    settings.setValue(QLatin1String(kCollapsedKey), m_collapsed);
    // Writes the choice out now instead of leaving it to a later automatic save.
    settings.sync();
}

void HomeWorkspaceSidebar::loadFor(const std::optional<QString> &workspaceId)
{
    // The flag lets the first call through even when no workspace is selected, a case the
    // comparison alone could take for already loaded.
    if (m_loadStarted && m_loadedFor == workspaceId)
        return;
    // Recorded before the read starts: readWorkspaces() ends in refresh(), which calls this method
    // again, and the test above then stops the circle. A failed read is therefore not repeated
    // until the selection changes.
    m_loadedFor = workspaceId;
    m_loadStarted = true;
    detached(readWorkspaces(), QStringLiteral("home_sidebar_workspaces"));
}

QCoro::Task<> HomeWorkspaceSidebar::readWorkspaces()
{
    // The sidebar may be deleted while the read is pending. The list is a local of the coroutine,
    // and members are touched only after this pointer has been checked.
    QPointer<HomeWorkspaceSidebar> self(this);
    QList<ZelWorkspace> list;
    try {
        list = co_await readStoredWorkspaces();
    } catch (...) {
        // The previous list stays.
        slog().info(QStringLiteral("[sidebar] workspaces read failed: ") +
                    errorText(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    // This order also gives the shortcut numbers: the first workspace by name answers to 1.
    self->m_workspaces = workspacesByName(std::move(list));
    self->refresh();
    // Sent after the refresh, so listeners find the view already showing the new list.
    Q_EMIT self->workspacesLoaded();
}

void HomeWorkspaceSidebar::refresh()
{
    const std::optional<QString> selected = selectedId();
    // Returns without waiting for the read. The view gets the previous list now and the new one
    // through a second refresh.
    loadFor(selected);
    WorkspaceSidebar::Values values;
    values.workspaces = m_workspaces;
    values.selectedId = selected;
    values.onWorkspaceSelected = [this](const ZelWorkspace &w, int position) {
        select(w, position, QStringLiteral("click"));
    };
    values.onManage = [] {
        ZelAnalytics::instance().track(ZelEvents::workspaceSwitcherOpened);
        Routes::workspaces.push();
    };
    // Built anew each time, so the AI entry comes and goes with the selected workspace.
    values.destinations = homeNavDestinations(ZelL10nContext::l10n(this));
    values.currentTab = m_currentTab;
    values.onDestination = [this](const HomeNavDestination &d) {
        if (!d.tabIndex)
            openHomeSettings();
        else if (m_onTabSelected)
            m_onTabSelected(*d.tabIndex);
    };
    values.collapsed = m_collapsed;
    values.onToggle = [this] { toggleCollapsed(); };
    for (const auto &[accId, count] : notificationCenter().state().unreadByAcc.items())
        values.unreadCounts.insert(accId, count);
    m_view->setValues(std::move(values));
}

// Reports and carries out a choice, whatever its source. Choosing the workspace that is already
// selected is still reported, as unchanged, but starts no switch.
void HomeWorkspaceSidebar::select(const ZelWorkspace &workspace, int position,
                                  const QString &source)
{
    const std::optional<QString> selected = selectedId();
    const bool changed = !selected || *selected != workspace.id;
    ZelAnalytics::instance().track(ZelEvents::workspaceSelected(changed));
    ZelAnalytics::instance().track(ZelEvents::workspaceSidebarSelected(position, source));
    if (!changed)
        return;
    // The selection click of touch platforms has no desktop counterpart.
    detached(switchToWorkspace(this, workspace), QStringLiteral("workspace_switch"));
}

bool HomeWorkspaceSidebar::isOnTopRoute() const
{
    const QStackedWidget *host = ZelRouter::instance().host();
    if (!host)
        return true;
    const QWidget *page = this;
    // Climbs to the ancestor that is a direct child of the router's stack, as only such a widget
    // can be compared with the current page.
    while (page && page->parentWidget() != host)
        page = page->parentWidget();
    if (!page)
        return true; // not under the router: no route
    return host->currentWidget() == page;
}

// Returns true only when the press has selected a workspace; with false the key goes on to its
// normal receiver. A held key counts once, since repeats are refused.
bool HomeWorkspaceSidebar::onKey(const QKeyEvent &event)
{
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat())
        return false;
    const Qt::KeyboardModifiers mods = event.modifiers();
    // Either modifier will do. On macOS Qt reports Command as Control and the Control key as Meta.
    if (!(mods & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    if (mods & (Qt::AltModifier | Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    const int key = event.key();
    if (key < Qt::Key_1 || key > Qt::Key_9)
        return false;
    // Key_3 gives 3 and picks the entry at index 2. With only two workspaces the key is left to
    // others.
    const int n = key - Qt::Key_0;
    if (m_workspaces.size() < n)
        return false;
    // The filter sees keys meant for other pages too, so a home page beneath another route must
    // not react.
    if (!isVisible() || !isOnTopRoute())
        return false;
    // A sheet over home (a popup, the what's-new sheet, an action sheet) is
    // bound to the workspace it opened in: the keys stay with it.
    if (ZelModalSheet::covers(this))
        return false;
    // A dialog over the home page keeps the keys to itself.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && !modal->isAncestorOf(this))
        return false;
    select(m_workspaces.at(n - 1), n, QStringLiteral("shortcut"));
    return true;
}

// The destinations' names come from the catalogue: a new language names them anew.
void HomeWorkspaceSidebar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        refresh();
}

bool HomeWorkspaceSidebar::eventFilter(QObject *watched, QEvent *event)
{
    // Qt delivers a key press to the native window object as well as to a widget; only the
    // widget's delivery is considered.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (onKey(*key)) {
            key->accept();
            // Stops the event here, so the focused field does not receive the digit as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zel
