/*
 * Builds the home screen's list of destinations and maps tab indexes to and from names. The
 * indexes 0, 1 and 2 are fixed and shared by the list and homeTabName(), so they must change
 * together. Opening the settings is reported and then pushed as a route.
 */
#include "screens/workspaces/home_nav_destination.h"

#include "api/rpc/api_config.h"
#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/routing/app_route.h"
#include "models/zel_selected_workspace.h"
#include "providers/zel.h"
#include "zel_icon_assets.h"

namespace zel {

QList<HomeNavDestination> homeNavDestinations(const ZelSelectedWorkspace *workspace,
                                              const AppLocalizations &l10n)
{
    QList<HomeNavDestination> out{
        {QStringLiteral("events"), zelIconPath("general__calendar_1.svg"), l10n.homeTabEvents(), 0},
        {QStringLiteral("chats"), zelIconPath("communication__comment.svg"), l10n.homeTabChats(),
         1},
    };
    // The AI tab has the highest index, so leaving it out does not renumber the others.
    if (workspace && workspace->config && !workspace->config->widgetAiConsoleRef.isEmpty())
        out.append(
            {QStringLiteral("ai"), zelIconPath("custom_icons__ai.svg"), l10n.homeTabAi(), 2});
    // No tab index marks an entry that opens a route instead of switching tabs; the sidebar tells
    // them apart by this.
    out.append({QStringLiteral("settings"), zelIconPath("general__settings.svg"),
                l10n.homeTabSettings(), std::nullopt});
    return out;
}

QList<HomeNavDestination> homeNavDestinations(const AppLocalizations &l10n)
{
    const auto &workspace = zelNotifier().state().workspace;
    return homeNavDestinations(workspace ? &*workspace : nullptr, l10n);
}

QString homeTabName(int tabIndex)
{
    switch (tabIndex) {
    case 0:
        return QStringLiteral("events");
    case 1:
        return QStringLiteral("chats");
    case 2:
        return QStringLiteral("ai");
    default:
        return QString::number(tabIndex);
    }
}

int homeTabFromQuery(const QString &tab)
{
    // Anything else, "ai" and an empty query included, opens the events tab.
    return tab == QLatin1String("chats") ? 1 : 0;
}

void openHomeSettings()
{
    ZelAnalytics::instance().track(ZelEvents::homeTabSelected(QStringLiteral("settings")));
    Routes::settings.push();
}

} // namespace zel
