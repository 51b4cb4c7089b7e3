#pragma once

#include <QWidget>

#include <functional>

namespace zel {

// The home screen's frame: the workspace sidebar at the start edge on an
// expanded window, then the body filling the rest.
class HomeAdaptiveLayout : public QWidget
{
    Q_OBJECT
public:
    using SidebarBuilder = std::function<QWidget *()>;

    HomeAdaptiveLayout(SidebarBuilder sidebar, QWidget *body, bool withSidebar,
                       QWidget *parent = nullptr);

    // True exactly on an expanded window (wider than 1024 logical pixels).
    static bool showsSidebar(const QWidget *context);

    QWidget *sidebar() const { return m_sidebar; }
    QWidget *body() const { return m_body; }

private:
    QWidget *m_sidebar = nullptr;
    QWidget *m_body;
};

} // namespace zel
