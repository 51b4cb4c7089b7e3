#pragma once

#include "models/zel_selected_workspace.h"
#include "screens/home/event_chip.h"
#include "screens/home/events_actor_list.h"
#include "zel_widget.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace zel {

class Events;
class HomeListHeader;
class SmartList;
class ZelActor;

// The body of a home tab: the events or chats list of the selected workspace,
// paged from the server with the selected filter chip, under its header. While
// the "All" chip is selected its controller follows the realtime stream.
class EventsList : public ZelWidget
{
    Q_OBJECT
public:
    EventsList(ZelSelectedWorkspace workspace, QWidget *bottomBar, SmartListType type,
               QWidget *parent = nullptr);
    ~EventsList() override;

    SmartListType listType() const { return m_type; }
    const ZelSelectedWorkspace &workspace() const { return m_workspace; }
    const QList<EventChip> &chips() const { return m_chips; }
    const EventChip &selectedChip() const { return m_selected; }
    ActorListController *controller() const { return m_controller; }
    RealtimeActorList *realtime() const { return m_realtime; }
    HomeListHeader *header() const { return m_header; }
    SmartList *list() const { return m_list; }
    const QList<std::shared_ptr<ZelActor>> &streams() const { return m_streams; }
    // True once the stream chips have been asked for (and answered or failed).
    bool streamsLoaded() const { return m_streamsLoaded; }

    // The tab bar floating over the list's bottom (none beside the sidebar);
    // the previous one is deleted. The list itself stays as it is.
    void setBottomBar(QWidget *bar);

    // Another workspace reloads the list; the chips stay.
    void setWorkspace(ZelSelectedWorkspace workspace);

    // What a tap on a chip does (the header's pills call it).
    void onChipTapped(QWidget *pill, const EventChip &chip);
    // The streams dialog's answer for a stream whose star changed.
    void streamUpdated(const std::shared_ptr<ZelActor> &stream);

    // The events notifier the list registers with; the process-wide one by default.
    static void setEventsForTest(Events *events);

Q_SIGNALS:
    // The first page has been painted (start-up figures).
    void firstPagePainted();
    void chipsChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void retranslate() override;

private:
    QCoro::Task<QList<std::shared_ptr<ZelActor>>> loadPage(int offset, int limit);
    QCoro::Task<> loadCustomStreams();
    QCoro::Task<> catchUpWithRealtime();
    void changeChip(QWidget *pill, const EventChip &chip);
    void registerRealtime(bool on);
    void showStreamsFilter();
    void compose();
    void openSearch();
    void placeBottomBar();
    void rebuildChips();
    QString listName() const;
    static Events &events();

    ZelSelectedWorkspace m_workspace;
    SmartListType m_type;
    QList<EventChip> m_chips;
    EventChip m_selected;
    ActorListController *m_controller;
    EventsActorList *m_realtime;
    QList<std::shared_ptr<ZelActor>> m_streams;
    bool m_streamsLoaded = false;
    bool m_painted = false;
    // The first page was asked for while the realtime socket was down.
    bool m_firstPageUnfollowed = false;
    // The user began signing out.
    bool m_sessionEnding = false;
    QWidget *m_content;
    QPointer<QWidget> m_bottomBar;
    HomeListHeader *m_header = nullptr;
    SmartList *m_list;
};

} // namespace zel
