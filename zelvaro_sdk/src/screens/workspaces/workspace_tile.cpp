/*
 * Builds a workspace row on KitListRow, with domain and id as two labels in the subtitle. The
 * public constructor makes the labels first and delegates to the private one. That one hands their
 * container to the base and keeps the label pointers, so applyTheme can restyle them.
 */
#include "screens/workspaces/workspace_tile.h"

#include "letter_avatar.h"
#include "screens/workspaces/workspace_sidebar_parts.h"

#include <QVBoxLayout>

namespace zel {

WorkspaceTile::Lines WorkspaceTile::subtitleLines(const ZelWorkspace &workspace)
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *domain = new SidebarLabel(workspace.domain(), false, Qt::AlignLeading);
    auto *id = new SidebarLabel(workspace.id, false, Qt::AlignLeading);
    domain->setObjectName(QStringLiteral("workspace_tile_domain"));
    id->setObjectName(QStringLiteral("workspace_tile_id"));
    column->addWidget(domain);
    column->addWidget(id);
    return {view, domain, id};
}

// The workspace is copied rather than moved, because subtitleLines reads it in the same argument
// list, whose evaluation order is unspecified.
WorkspaceTile::WorkspaceTile(ZelWorkspace workspace, bool selected, std::function<void()> onTap,
                             QWidget *parent)
    : WorkspaceTile(workspace, selected, std::move(onTap), subtitleLines(workspace), parent)
{}

// The base is initialised before the members, so its options still read the name before
// m_workspace takes the value by move.
WorkspaceTile::WorkspaceTile(ZelWorkspace workspace, bool selected, std::function<void()> onTap,
                             Lines lines, QWidget *parent)
    : KitListRow(Options{.leading = new LetterAvatar(workspace.name, 40),
                         .title = workspace.name,
                         .subtitleView = lines.view,
                         .selected = selected,
                         .emphasised = true,
                         .onTap = std::move(onTap)},
                 parent)
    , m_workspace(std::move(workspace))
    , m_selected(selected)
    , m_domain(lines.domain)
    , m_id(lines.id)
{
    setObjectName(QStringLiteral("workspace_tile_") + m_workspace.id);
}

void WorkspaceTile::applyTheme()
{
    KitListRow::applyTheme();
    m_domain->setStyle(zelText().bodySmall, zel().textSecondary);
    m_id->setStyle(zelText().labelSmall, zel().textPlaceholder);
}

} // namespace zel
