#include "screens/workspaces/workspace_switch.h"

#include "providers/zel.h"

namespace zel {

namespace {
WorkspaceSwitcher &switcher()
{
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

} // namespace zel
