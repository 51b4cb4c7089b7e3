#pragma once

#include "api/ws/event_stream.h"
#include "models/zel_actor.h"
#include "models/zel_link.h"
#include "zel_widget.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace zel {

class LinkedActorsBlock;

// The linked actors of an event, changed at once through the server: it
// loads the event's links, links and unlinks, and reloads whenever the
// realtime stream reports an edge that touches the event. Only the newest
// load's answer (or failure) changes what it shows.
class EventLinkedActors : public ZelWidget
{
    Q_OBJECT
public:
    struct State
    {
        std::optional<QList<ZelLinkedActor>> loaded; // none before the first good load
        bool loading = false;
        bool busy = false; // a link or unlink call runs
        std::optional<QString> error;
        bool unsupported = false;
    };

    explicit EventLinkedActors(std::shared_ptr<ZelActor> event, QWidget *parent = nullptr);
    ~EventLinkedActors() override;

    const State &state() const { return m_state; }
    // The shown section; none while the section is absent.
    LinkedActorsBlock *block() const { return m_block; }
    // Loads started so far (the first one starts with the view), and ended.
    int loadsStarted() const { return m_generation; }
    int loadsEnded() const { return m_loadsEnded; }

    // Starts a load without waiting for it.
    void reload();
    // Links the event to the reference, then loads again; a failure toasts.
    QCoro::Task<> add(ZelActorRef ref);
    // Unlinks the loaded link to the reference, then loads again; nothing
    // happens when no loaded link has it.
    QCoro::Task<> remove(ZelActorRef ref);

Q_SIGNALS:
    // The state changed (and the section was built anew).
    void stateChanged();

protected:
    void retranslate() override;

private:
    QCoro::Task<> load();
    void openPicker();
    bool canModify() const;
    void setState(State state);
    void rebuild();

    std::shared_ptr<ZelActor> m_event;
    State m_state;
    int m_generation = 0;
    int m_loadsEnded = 0;
    EventSubscription m_subscription;
    QVBoxLayout *m_column;
    LinkedActorsBlock *m_block = nullptr;
};

} // namespace zel
