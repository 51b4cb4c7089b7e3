#pragma once

#include "kit_list_row.h"
#include "models/zel_workspace.h"

namespace zel {

class SidebarLabel;

// One workspace of the workspaces screen: its letter avatar, its name, its
// site's domain and its identifier; a check mark when it is the selected one.
class WorkspaceTile : public KitListRow
{
    Q_OBJECT
public:
    WorkspaceTile(ZelWorkspace workspace, bool selected, std::function<void()> onTap,
                  QWidget *parent = nullptr);

    const ZelWorkspace &workspace() const { return m_workspace; }
    bool isSelected() const { return m_selected; }
    SidebarLabel *domainLabel() const { return m_domain; }
    SidebarLabel *idLabel() const { return m_id; }

protected:
    void applyTheme() override;

private:
    struct Lines
    {
        QWidget *view;
        SidebarLabel *domain;
        SidebarLabel *id;
    };
    static Lines subtitleLines(const ZelWorkspace &workspace);
    WorkspaceTile(ZelWorkspace workspace, bool selected, std::function<void()> onTap, Lines lines,
                  QWidget *parent);

    ZelWorkspace m_workspace;
    bool m_selected;
    SidebarLabel *m_domain;
    SidebarLabel *m_id;
};

} // namespace zel
