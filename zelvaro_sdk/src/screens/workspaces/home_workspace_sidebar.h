#pragma once

#include "models/zel_workspace.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QKeyEvent;

namespace zel {

class WorkspaceSidebar;

// The home screen's workspace sidebar on wide windows: the workspaces the
// local database knows, the selected one, their unread counts, the home
// destinations, Ctrl (or Meta) with 1 to 9 to switch, and the collapsed rail
// kept in the preferences.
class HomeWorkspaceSidebar : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kCollapsedKey = "home_sidebar_collapsed_v1";

    HomeWorkspaceSidebar(int currentTab, std::function<void(int)> onTabSelected,
                         QWidget *parent = nullptr);
    ~HomeWorkspaceSidebar() override;

    void setCurrentTab(int tab);
    int currentTab() const { return m_currentTab; }
    bool isCollapsed() const { return m_collapsed; }
    const QList<ZelWorkspace> &workspaces() const { return m_workspaces; }
    WorkspaceSidebar *view() const { return m_view; }

    // Handles Ctrl/Meta + 1..9 of the main keyboard row; true when it switched.
    bool onKey(const QKeyEvent &event);

Q_SIGNALS:
    // A database read was applied (tests).
    void workspacesLoaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void loadCollapsed();
    void toggleCollapsed();
    void loadFor(const std::optional<QString> &workspaceId);
    QCoro::Task<> readWorkspaces();
    void select(const ZelWorkspace &workspace, int position, const QString &source);
    void refresh();
    bool isOnTopRoute() const;
    std::optional<QString> selectedId() const;

    int m_currentTab;
    std::function<void(int)> m_onTabSelected;
    bool m_collapsed = false;
    QList<ZelWorkspace> m_workspaces;
    bool m_loadStarted = false;
    std::optional<QString> m_loadedFor;
    WorkspaceSidebar *m_view = nullptr;
};

} // namespace zel
