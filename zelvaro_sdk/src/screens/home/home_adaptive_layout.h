#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace zel {

// The home screen's frame: the workspace sidebar at the start edge on an
// expanded window, then the body filling the rest. The sidebar is made once,
// when first shown, and kept (hidden on a narrower window) so that it never
// starts empty again; the body can be replaced on its own.
class HomeAdaptiveLayout : public QWidget
{
    Q_OBJECT
public:
    using SidebarBuilder = std::function<QWidget *()>;

    HomeAdaptiveLayout(SidebarBuilder sidebar, QWidget *body, bool withSidebar,
                       QWidget *parent = nullptr);

    // True exactly on an expanded window (wider than 1024 logical pixels).
    static bool showsSidebar(const QWidget *context);

    // The sidebar while it is shown, else none.
    QWidget *sidebar() const { return m_sidebarShown ? m_sidebar.data() : nullptr; }
    QWidget *body() const { return m_body; }

    // Shows or hides the sidebar; the body stays where it is.
    void setSidebarShown(bool shown);
    // Puts another body in place of the current one, which is deleted.
    void setBody(QWidget *body);

private:
    SidebarBuilder m_builder;
    QHBoxLayout *m_row;
    QPointer<QWidget> m_sidebar;
    bool m_sidebarShown = false;
    QWidget *m_body;
};

} // namespace zel
