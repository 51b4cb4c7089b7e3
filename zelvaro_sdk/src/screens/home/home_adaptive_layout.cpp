#include "screens/home/home_adaptive_layout.h"

#include "zel_breakpoints.h"

#include <QHBoxLayout>

namespace zel {

HomeAdaptiveLayout::HomeAdaptiveLayout(SidebarBuilder sidebar, QWidget *body, bool withSidebar,
                                       QWidget *parent)
    : QWidget(parent)
    , m_body(body)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (withSidebar && sidebar) {
        m_sidebar = sidebar();
        row->addWidget(m_sidebar);
    }
    m_body->setObjectName(QStringLiteral("home_body"));
    row->addWidget(m_body, 1);
}

bool HomeAdaptiveLayout::showsSidebar(const QWidget *context)
{
    return ZelBreakpoints::of(context) == ZelWindowSize::expanded;
}

} // namespace zel
