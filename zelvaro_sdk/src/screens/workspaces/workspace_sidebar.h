#pragma once

#include "models/zel_workspace.h"
#include "screens/workspaces/home_nav_destination.h"
#include "zel_widget.h"

#include <QList>
#include <QMap>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace zel {

class DestinationItem;
class DestinationRow;
class RailButton;
class WorkspaceItem;

// The workspace sidebar drawn from plain values: the workspaces with their
// unread counts, the "All workspaces" entry, the home destinations and the
// collapse toggle. 256 px wide, or a 76 px rail when collapsed.
class WorkspaceSidebar : public ZelWidget
{
    Q_OBJECT
public:
    struct Values
    {
        QList<ZelWorkspace> workspaces;
        std::optional<QString> selectedId;
        // The workspace and its position from 1.
        std::function<void(const ZelWorkspace &, int)> onWorkspaceSelected;
        std::function<void()> onManage;
        QList<HomeNavDestination> destinations;
        int currentTab = 0;
        std::function<void(const HomeNavDestination &)> onDestination;
        bool collapsed = false;
        std::function<void()> onToggle;
        QMap<QString, int> unreadCounts;
    };

    static constexpr int kExpandedWidth = 256;
    static constexpr int kCollapsedWidth = 76;

    explicit WorkspaceSidebar(Values values, QWidget *parent = nullptr);

    // New values: the selection and the counts change in place; anything else
    // builds the contents again.
    void setValues(Values values);
    const Values &values() const { return m_v; }

    // "Ctrl+1" to "Ctrl+9" for the first nine items, none from the tenth on.
    static std::optional<QString> shortcutHint(int index);
    // A destination with a tab index other than the AI one, equal to the current tab.
    static bool destinationSelected(const HomeNavDestination &destination, int currentTab);

    const QList<WorkspaceItem *> &items() const { return m_items; }
    QWidget *manageEntry() const { return m_manage; }
    RailButton *toggleButton() const { return m_toggle; }
    // The destination views in order (rows when expanded, rail items when collapsed).
    const QList<QWidget *> &destinationViews() const { return m_destinations; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void retranslate() override;

private:
    void build();
    bool sameShape(const Values &next) const;

    Values m_v;
    QVBoxLayout *m_root;
    QWidget *m_content = nullptr;
    QList<WorkspaceItem *> m_items;
    QWidget *m_manage = nullptr;
    RailButton *m_toggle = nullptr;
    QList<QWidget *> m_destinations;
};

} // namespace zel
