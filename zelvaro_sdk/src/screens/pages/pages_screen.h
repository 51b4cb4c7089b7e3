#pragma once

#include <QWidget>

namespace zel {

class SmartFormPanel;
class ZelPage;

// The full-screen route of one script ("/pages"): the page scaffold without a
// title around the script's smart-form panel, scrolling, with default
// sharing settings (so the panel opens by itself).
class PagesScreen : public QWidget
{
    Q_OBJECT
public:
    PagesScreen(QString scriptActorId, QString accId, QString actorId, QWidget *parent = nullptr);

    SmartFormPanel *panel() const { return m_panel; }
    ZelPage *page() const { return m_page; }

private:
    SmartFormPanel *m_panel;
    ZelPage *m_page;
};

} // namespace zel
