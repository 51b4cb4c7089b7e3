#include "screens/workspaces/workspace_sidebar.h"

#include "app_localizations.h"
#include "screens/workspaces/workspace_sidebar_parts.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace zel {

namespace {
// A scroll area as tall as its contents, so the gap below it takes the rest.
class ContentScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        const QSize inner = widget() ? widget()->sizeHint() : QSize();
        return {inner.width(), inner.height() + 2 * frameWidth()};
    }
    QSize minimumSizeHint() const override { return {0, 0}; }
};

// Two chevrons pointing towards the end (or the start) of the line.
class DoubleChevron : public ZelWidget
{
public:
    DoubleChevron(bool towardsEnd, QWidget *parent = nullptr)
        : ZelWidget(parent)
        , m_towardsEnd(towardsEnd)
    {
        setFixedSize(22, 22);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const bool right = m_towardsEnd != rtl;
        if (!right) {
            p.translate(width(), 0);
            p.scale(-1, 1);
        }
        QPen pen(zel().icon.q(), 1.8);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        for (double x : {5.5, 11.5}) {
            QPainterPath path;
            path.moveTo(x, 6);
            path.lineTo(x + 5, 11);
            path.lineTo(x, 16);
            p.drawPath(path);
        }
    }

private:
    bool m_towardsEnd;
};

// A 1 px line in the divider colour with 12 px of space on every side.
class SidebarDivider : public ZelWidget
{
public:
    SidebarDivider()
    {
        setObjectName(QStringLiteral("workspace_sidebar_divider"));
        setFixedHeight(1 + 24);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(12, 12, std::max(0, width() - 24), 1), zel().divider.q());
    }
};
} // namespace

WorkspaceSidebar::WorkspaceSidebar(Values values, QWidget *parent)
    : ZelWidget(parent)
    , m_v(std::move(values))
    , m_root(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("workspace_sidebar"));
    m_root->setSpacing(0);
    build();
}

std::optional<QString> WorkspaceSidebar::shortcutHint(int index)
{
    if (index < 0 || index >= 9)
        return std::nullopt;
    return QStringLiteral("Ctrl+") + QString::number(index + 1);
}

bool WorkspaceSidebar::destinationSelected(const HomeNavDestination &destination, int currentTab)
{
    return destination.tabIndex && *destination.tabIndex != 2 &&
           *destination.tabIndex == currentTab;
}

bool WorkspaceSidebar::sameShape(const Values &next) const
{
    if (next.collapsed != m_v.collapsed || next.currentTab != m_v.currentTab ||
        next.destinations != m_v.destinations || next.workspaces != m_v.workspaces)
        return false;
    return true;
}

void WorkspaceSidebar::setValues(Values values)
{
    if (!sameShape(values)) {
        m_v = std::move(values);
        build();
        return;
    }
    m_v = std::move(values);
    for (int i = 0; i < m_items.size(); ++i) {
        const ZelWorkspace &w = m_v.workspaces.at(i);
        m_items.at(i)->setState(m_v.selectedId && *m_v.selectedId == w.id,
                                m_v.unreadCounts.value(w.id, 0));
    }
}

void WorkspaceSidebar::build()
{
    if (m_content) {
        m_root->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_items.clear();
    m_destinations.clear();
    m_content = new QWidget(this);
    m_root->addWidget(m_content);

    const bool collapsed = m_v.collapsed;
    const bool expanded = !collapsed;
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    setFixedWidth(expanded ? kExpandedWidth : kCollapsedWidth);
    // Room for the border at the end edge; at least 12 px at top and bottom.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_root->setContentsMargins(rtl ? 1 : 0, 12, rtl ? 0 : 1, 12);
    setAccessibleName(l10n.homeSidebarNavigation());

    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const Qt::Alignment across = collapsed ? Qt::AlignHCenter : Qt::Alignment();

    if (expanded)
        column->addWidget(new SidebarSectionLabel(l10n.homeSidebarWorkspaces()));

    auto *scroll = new ContentScrollArea;
    scroll->setObjectName(QStringLiteral("workspace_sidebar_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *entries = new QVBoxLayout(list);
    entries->setContentsMargins(0, 4, 0, 4);
    entries->setSpacing(collapsed ? 8 : 4);
    for (int i = 0; i < m_v.workspaces.size(); ++i) {
        const ZelWorkspace w = m_v.workspaces.at(i);
        auto *item = new WorkspaceItem({.workspace = w,
                                        .active = m_v.selectedId && *m_v.selectedId == w.id,
                                        .expanded = expanded,
                                        .unread = m_v.unreadCounts.value(w.id, 0),
                                        .shortcutHint = shortcutHint(i),
                                        .onTap = [this, w, i] {
                                            if (m_v.onWorkspaceSelected)
                                                m_v.onWorkspaceSelected(w, i + 1);
                                        }});
        m_items.append(item);
        entries->addWidget(item, 0, across);
    }
    const QString manageLabel = l10n.homeSidebarAllWorkspaces();
    const QString appsIcon = zelIconPath("general__apps.svg");
    auto manage = [this] {
        if (m_v.onManage)
            m_v.onManage();
    };
    if (collapsed) {
        auto *icon = new ZelIcon(appsIcon, 22);
        m_manage = new RailButton(manageLabel, manage, icon);
    } else {
        auto *row = new SidebarRow({.leading = new ZelIcon(appsIcon, 20),
                                    .label = manageLabel,
                                    .onTap = manage,
                                    .strongColor = true});
        row->setToolTip(manageLabel);
        m_manage = row;
    }
    m_manage->setObjectName(QStringLiteral("workspace_sidebar_manage"));
    entries->addWidget(m_manage, 0, across);
    entries->addStretch();
    scroll->setWidget(list);
    // setWidget turns the filling on; the page behind shows through.
    list->setAutoFillBackground(false);
    column->addWidget(scroll);

    column->addWidget(new SidebarDivider);

    auto addDestination = [&](const HomeNavDestination &d) {
        const bool selected = destinationSelected(d, m_v.currentTab);
        auto tap = [this, d] {
            if (m_v.onDestination)
                m_v.onDestination(d);
        };
        QWidget *view = collapsed ? static_cast<QWidget *>(new DestinationItem(d, selected, tap))
                                  : new DestinationRow(d, selected, tap);
        m_destinations.append(view);
        column->addWidget(view, 0, across);
    };
    bool firstTab = true;
    for (const HomeNavDestination &d : m_v.destinations) {
        if (!d.tabIndex)
            continue;
        if (!firstTab)
            column->addSpacing(4);
        firstTab = false;
        addDestination(d);
    }
    column->addStretch(1);
    for (const HomeNavDestination &d : m_v.destinations) {
        if (!d.tabIndex)
            addDestination(d);
    }

    column->addSpacing(4);
    const QString toggleTip = collapsed ? l10n.homeSidebarExpand() : l10n.homeSidebarCollapse();
    m_toggle = new RailButton(
        toggleTip,
        [this] {
            if (m_v.onToggle)
                m_v.onToggle();
        },
        new DoubleChevron(collapsed));
    m_toggle->setObjectName(QStringLiteral("workspace_sidebar_toggle"));
    if (collapsed) {
        column->addWidget(m_toggle, 0, Qt::AlignHCenter);
    } else {
        auto *end = new QHBoxLayout;
        end->setContentsMargins(0, 0, 12, 0);
        end->addStretch();
        end->addWidget(m_toggle);
        column->addLayout(end);
    }
    m_content->show();
}

void WorkspaceSidebar::retranslate()
{
    build();
}

void WorkspaceSidebar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const SidebarColors c = SidebarColors::of(zel());
    p.fillRect(rect(), c.background.q());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? 0 : width() - 1;
    p.fillRect(QRect(x, 0, 1, height()), c.divider.q());
}

} // namespace zel
