/*
 * Builds one of four bodies in the constructor, chosen from the values it is given. The body is
 * not rebuilt later, so a new outcome needs a new WorkspacesList. Only the list branch fills
 * m_tiles and only the error branch sets m_retry. A tap on a tile is tracked first and then passed
 * to onSelect.
 */
#include "screens/workspaces/workspaces_list.h"

#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "kit_empty_state.h"
#include "kit_error_row.h"
#include "kit_large_title.h"
#include "kit_list_group.h"
#include "kit_skeleton_rows.h"
#include "screens/workspaces/workspace_sidebar_parts.h"
#include "screens/workspaces/workspace_switch.h"
#include "screens/workspaces/workspace_tile.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>


namespace zel {

void WorkspacesList::showEvent(QShowEvent *event)
{
    // Made before it was placed, its parts may carry another window's theme.
    restyleDescendants(this);
    ZelWidget::showEvent(event);
}

WorkspacesList::WorkspacesList(Values values, QWidget *parent)
    : ZelWidget(parent)
    , m_v(std::move(values))
{
    setObjectName(QStringLiteral("workspaces_list"));
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The order of the tests matters: a loading list normally has no workspaces yet, and without
    // this early return it would show the empty state.
    if (m_v.loading) {
        m_shown = Shown::loading;
        outer->addWidget(new KitLargeTitle(l10n.workspacesTitle()));
        auto *rows = new QWidget;
        auto *inset = new QVBoxLayout(rows);
        inset->setContentsMargins(16, 0, 16, 0);
        inset->addWidget(new KitSkeletonRows(4, 40, false));
        outer->addWidget(rows);
        outer->addStretch();
        return;
    }
    if (m_v.failed) {
        m_shown = Shown::error;
        outer->addWidget(new KitLargeTitle(l10n.workspacesTitle()));
        auto *error = new KitErrorRow(l10n.listLoadFailed(), m_v.onRetry);
        error->setObjectName(QStringLiteral("workspaces_error"));
        // The error row owns the button; in the other states the pointer stays null, so callers of
        // retryButton must check it.
        m_retry = error->retryButton();
        auto *inset = new QVBoxLayout;
        inset->setContentsMargins(16, 8, 16, 0);
        inset->addWidget(error);
        outer->addLayout(inset);
        outer->addStretch();
        return;
    }
    if (m_v.workspaces.isEmpty()) {
        m_shown = Shown::empty;
        outer->addWidget(new KitLargeTitle(l10n.workspacesTitle()));
        // This stretch and the one after the empty state share the spare height, which centres it
        // between the title and the bottom edge.
        outer->addStretch();
        auto *empty = new KitEmptyState(zelIconPath("general__briefcase.svg"),
                                        l10n.workspacesEmptyTitle(), l10n.workspacesEmptyMessage());
        empty->setObjectName(QStringLiteral("workspaces_empty"));
        outer->addWidget(empty, 0, Qt::AlignHCenter);
        outer->addStretch();
        return;
    }

    m_shown = Shown::list;
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("workspaces_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which suits the disabled horizontal bar: rows
    // adapt to the width and only the height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    // Room at the bottom for the floating button.
    column->setContentsMargins(0, 0, 0, 96);
    column->setSpacing(0);
    column->addWidget(new KitLargeTitle(l10n.workspacesTitle()));
    std::vector<QWidget *> rows;
    // Tiles are created in sorted order, so m_tiles matches what is on screen. The sorted list is
    // a temporary that ends with the loop, which is why each tap handler captures its workspace by
    // value.
    for (const ZelWorkspace &w : workspacesByName(m_v.workspaces)) {
        // Matching is by id, so workspaces that share a name stay distinct. Without a selected id
        // no tile is checked.
        const bool selected = m_v.selectedId && *m_v.selectedId == w.id;
        auto *tile = new WorkspaceTile(w, selected, [this, w] {
            // With "a" selected, tapping "a" tracks false and tapping "b" tracks true; with
            // nothing selected it is true. onSelect runs in each case, so the receiver also gets
            // taps on the current workspace.
            const bool changed = !m_v.selectedId || *m_v.selectedId != w.id;
            ZelAnalytics::instance().track(ZelEvents::workspaceSelected(changed));
            if (m_v.onSelect)
                m_v.onSelect(w);
        });
        m_tiles.append(tile);
        rows.push_back(tile);
    }
    auto *group = new KitListGroup(l10n.workspacesYours(), {}, rows);
    auto *inset = new QVBoxLayout;
    inset->setContentsMargins(16, 0, 16, 20);
    inset->addWidget(group);
    column->addLayout(inset);
    column->addStretch();
    scroll->setWidget(content);
    // setWidget turns the filling on; the page behind shows through.
    content->setAutoFillBackground(false);
    outer->addWidget(scroll);
}

} // namespace zel
