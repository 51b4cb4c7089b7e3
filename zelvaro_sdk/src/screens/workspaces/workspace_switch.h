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

// The workspaces stored on this device (throws what the database read throws).
QCoro::Task<QList<ZelWorkspace>> readStoredWorkspaces();
// The workspaces in the order the sidebar and the workspaces screen list them:
// by name in UTF-16 code units (upper case before lower case), stable.
QList<ZelWorkspace> workspacesByName(QList<ZelWorkspace> workspaces);

} // namespace zel
