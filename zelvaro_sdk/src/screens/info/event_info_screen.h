#pragma once

#include "core/routing/nav_queries.h"
#include "models/zel_actor.h"
#include "zel_widget.h"

#include <memory>

class QStackedWidget;

namespace zel {

class ActorUsers;
class KitSegmentedTabs;
class PageInfoAppBar;

// An actor's avatar and title over three tabs: its facts, its people and its
// attachments; it opens on the people.
class EventInfoScreen : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kInitialTab = 1;

    EventInfoScreen(std::shared_ptr<ZelActor> actor, NavEventInfoQ query,
                    QWidget *parent = nullptr);

    PageInfoAppBar *header() const { return m_header; }
    KitSegmentedTabs *tabs() const { return m_tabs; }
    QStackedWidget *pages() const { return m_pages; }
    ActorUsers *people() const { return m_people; }

    void chat();
    void meeting();
    void call();

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    std::shared_ptr<ZelActor> m_actor;
    NavEventInfoQ m_query;
    PageInfoAppBar *m_header;
    KitSegmentedTabs *m_tabs;
    QStackedWidget *m_pages;
    ActorUsers *m_people;
};

} // namespace zel
