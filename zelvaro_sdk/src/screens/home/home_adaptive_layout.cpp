/*
 * Arranges an optional sidebar and a body in one row. The sidebar is built on demand and
 * afterwards only shown or hidden, while the body is swapped within the layout.
 */
#include "screens/home/home_adaptive_layout.h"

#include "zel_breakpoints.h"

#include <QHBoxLayout>

namespace zel {

HomeAdaptiveLayout::HomeAdaptiveLayout(SidebarBuilder sidebar, QWidget *body, bool withSidebar,
                                       QWidget *parent)
    : QWidget(parent)
    , m_builder(std::move(sidebar))
    , m_row(new QHBoxLayout(this))
    , m_body(body)
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_body->setObjectName(QStringLiteral("home_body"));
    m_row->addWidget(m_body, 1);
    setSidebarShown(withSidebar);
}

void HomeAdaptiveLayout::setSidebarShown(bool shown)
{
    // A builder that returns null leaves the frame without a sidebar and is asked again the next
    // time one is to be shown.
    if (shown && !m_sidebar && m_builder) {
        m_sidebar = m_builder();
        if (m_sidebar)
            m_row->insertWidget(0, m_sidebar);
    }
    m_sidebarShown = shown && m_sidebar;
    if (m_sidebar)
        m_sidebar->setVisible(m_sidebarShown);
}

void HomeAdaptiveLayout::setBody(QWidget *body)
{
    if (!body || body == m_body)
        return;
    QWidget *old = m_body;
    m_body = body;
    m_body->setObjectName(QStringLiteral("home_body"));
    // replaceWidget() hands back the old layout item, which the caller owns. Deleting it frees the
    // item only; the old widget is deleted separately below.
    delete m_row->replaceWidget(old, m_body);
    m_row->setStretchFactor(m_body, 1);
    old->hide();
    old->deleteLater();
}

bool HomeAdaptiveLayout::showsSidebar(const QWidget *context)
{
    return ZelBreakpoints::of(context) == ZelWindowSize::expanded;
}

} // namespace zel
