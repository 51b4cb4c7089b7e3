#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zel {

class AppLocalizations;
struct ZelSelectedWorkspace;

// One destination of the home screen: a tab (events, chats, AI) or the settings.
struct HomeNavDestination
{
    QString id;
    QString icon;
    QString label;
    std::optional<int> tabIndex;

    bool operator==(const HomeNavDestination &) const = default;
};

// Events, chats, AI (only when the workspace names an AI console) and settings.
QList<HomeNavDestination> homeNavDestinations(const ZelSelectedWorkspace *workspace,
                                              const AppLocalizations &l10n);
// The destinations for the session's selected workspace.
QList<HomeNavDestination> homeNavDestinations(const AppLocalizations &l10n);

// The analytics name of a tab: "events", "chats", "ai".
QString homeTabName(int tabIndex);
// The tab a "/home" query opens: 1 for "chats", else 0.
int homeTabFromQuery(const QString &tab);

// Reports the settings destination and opens the settings.
void openHomeSettings();

} // namespace zel
