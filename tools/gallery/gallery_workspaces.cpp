/*
 * Shows the workspace sidebar in both of its widths from one set of sample values. The same values
 * are built for each sidebar, with only the collapsed flag changed, so any difference in the
 * picture comes from that state. The returned page has no parent and belongs to the caller.
 */
#include "gallery_workspaces.h"

#include "screens/workspaces/home_nav_destination.h"
#include "screens/workspaces/workspace_sidebar.h"
#include "zel_icon_assets.h"

#include <QHBoxLayout>

namespace zel::gallery {

namespace {
WorkspaceSidebar::Values sidebarValues(bool collapsed)
{
    WorkspaceSidebar::Values v;
    const QStringList names{"Acme Studio", "Berlin Office", "North Lab", "Orbit Partners",
                            "design crew"};
    for (int i = 0; i < names.size(); ++i)
        v.workspaces.append(ZelWorkspace{QStringLiteral("ws-%1").arg(i), names.at(i),
                                         QStringLiteral("active"),
                                         QStringLiteral("https://zel.example.org")});
    v.selectedId = QStringLiteral("ws-0");
    // Workspaces without an entry, such as the selected ws-0, have no count given. The values 4
    // and 150 try a short and a three-digit count.
    v.unreadCounts = {{QStringLiteral("ws-1"), 4}, {QStringLiteral("ws-2"), 150}};
    // The last field numbers the first three destinations 0 to 2; settings has none.
    v.destinations = {
        {QStringLiteral("events"), zelIconPath("general__calendar_1.svg"), QStringLiteral("Events"),
         0},
        {QStringLiteral("chats"), zelIconPath("communication__comment.svg"),
         QStringLiteral("Chats"), 1},
        {QStringLiteral("ai"), zelIconPath("custom_icons__ai.svg"), QStringLiteral("AI"), 2},
        {QStringLiteral("settings"), zelIconPath("general__settings.svg"),
         QStringLiteral("Settings"), std::nullopt}};
    // Matches the number given to chats above.
    v.currentTab = 1;
    v.collapsed = collapsed;
    return v;
}
} // namespace

QWidget *workspaceSidebarPage()
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(24);
    for (bool collapsed : {false, true}) {
        auto *sidebar = new WorkspaceSidebar(sidebarValues(collapsed));
        sidebar->setFixedHeight(620);
        row->addWidget(sidebar, 0, Qt::AlignTop);
    }
    row->addStretch();
    return page;
}

} // namespace zel::gallery
