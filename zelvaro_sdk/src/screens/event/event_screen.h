#pragma once

#include "zel_widget.h"

#include <QCoro/QCoroTask>

#include <array>
#include <memory>

class QStackedWidget;

namespace zel {

class ActorListener;
class ChatQuoteHolder;
class ChatWidget;
class EventInfoPanel;
class EventTabDetails;
class EventTabs;
class EventTopBar;
class ZelActor;

// The route screen "/event": one actor with its top bar, info panel, tab
// strip and four pages (details, chat, meeting, people). The header follows
// the shared actor; the pages are built when first shown and keep their state.
// Once per screen, after its first frame, the actor is marked viewed.
class EventScreen : public ZelWidget
{
    Q_OBJECT
public:
    EventScreen(std::shared_ptr<ZelActor> actor, QString tab, QWidget *parent = nullptr);

    // The start tab of a route's "tab": "chat" 1, "meeting" 2, anything else 0.
    static int startTab(const QString &tab);

    const std::shared_ptr<ZelActor> &actor() const { return m_actor; }
    int currentTab() const;
    void animateTo(int index);
    // The page of a tab; none until it was first shown.
    QWidget *page(int index) const { return m_pages[size_t(index)]; }
    EventTabDetails *details() const;
    ChatWidget *chat() const;
    EventTabs *tabs() const { return m_tabs; }
    EventTopBar *topBar() const;
    EventInfoPanel *infoPanel() const;
    ChatQuoteHolder *quoteHolder() const { return m_quote; }
    // Runs of the view marking (tests wait for the first).
    int viewMarks() const { return m_viewMarks; }

    QCoro::Task<> toggleStar();
    void openMore();
    void openEventInfo();
    QCoro::Task<> markViewed();

Q_SIGNALS:
    void viewMarked();
    void starChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void applyTheme() override;

private:
    QWidget *buildHeader(QWidget *context);
    void ensurePage(int index);
    void quote(const QString &text);

    std::shared_ptr<ZelActor> m_actor;
    QString m_tab;
    ChatQuoteHolder *m_quote;
    ActorListener *m_header;
    EventTabs *m_tabs;
    QStackedWidget *m_stack;
    std::array<QWidget *, 4> m_pages{};
    bool m_firstShown = false;
    int m_viewMarks = 0;
};

} // namespace zel
