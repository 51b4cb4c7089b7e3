#pragma once

#include "models/zel_workspace.h"

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

namespace zel {

// The switch to a workspace the user picked in the sidebar or on the
// workspaces screen: the session notifier's switchWorkspace unless replaced.
using WorkspaceSwitcher = std::function<QCoro::Task<>(QWidget *context, ZelWorkspace workspace)>;
QCoro::Task<> switchToWorkspace(QWidget *context, ZelWorkspace workspace);
// Replaces the switch (tests); none restores it.
void setWorkspaceSwitcher(WorkspaceSwitcher switcher);

} // namespace zel
