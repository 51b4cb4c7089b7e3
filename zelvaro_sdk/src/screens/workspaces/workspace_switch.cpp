/*
 * Sends a workspace switch to a replaceable function or to switchWorkspace, and turns stored rows
 * into ZelWorkspace values. Reading keeps the order the database returned; workspacesByName sorts
 * its own copy afterwards. The replacement is shared by the whole process.
 */
#include "screens/workspaces/workspace_switch.h"

#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "providers/zel.h"

#include <algorithm>

namespace zel {

namespace {
WorkspaceSwitcher &switcher()
{
    // Built on first use, so setting or reading it does not depend on initialisation order between
    // source files.
    static WorkspaceSwitcher s;
    return s;
}
} // namespace

void setWorkspaceSwitcher(WorkspaceSwitcher s)
{
    switcher() = std::move(s);
}

QCoro::Task<> switchToWorkspace(QWidget *context, ZelWorkspace workspace)
{
    if (switcher()) {
        co_await switcher()(context, std::move(workspace));
        co_return;
    }
    co_await switchWorkspace(context, std::move(workspace));
}

QCoro::Task<QList<ZelWorkspace>> readStoredWorkspaces()
{
    const std::vector<Workspace> rows = co_await Storage::db().getWorkspacesAll();
    QList<ZelWorkspace> list;
    list.reserve(qsizetype(rows.size()));
    for (const Workspace &row : rows)
        list.append(ZelWorkspace{row.id, row.name, row.status, row.zelUrl});
    co_return list;
}

QList<ZelWorkspace> workspacesByName(QList<ZelWorkspace> workspaces)
{
    std::stable_sort(workspaces.begin(), workspaces.end(),
                     [](const ZelWorkspace &a, const ZelWorkspace &b) { return a.name < b.name; });
    return workspaces;
}

} // namespace zel
