#pragma once

#include "core/events/events.h"
#include "models/zel_actor.h"
#include "smart_list_controller.h"

#include <QPointer>

#include <memory>

namespace zel {

using ActorListController = SmartListController<std::shared_ptr<ZelActor>>;

// The home list's paged controller of shared actors, as the realtime
// dispatch changes it. Holds the controller through a guarded pointer: a
// destroyed controller makes every change a no-op.
class EventsActorList : public RealtimeActorList
{
    Q_OBJECT
public:
    explicit EventsActorList(ActorListController *controller, QObject *parent = nullptr);

    ActorListController *controller() const { return m_controller.data(); }

    SmartListType listType() const override;
    bool containsActor(const QString &actorId) const override;
    void updateActor(const Json &model) override;
    void addActorIfInRange(const Json &model) override;
    void replaceAccess(const QString &actorId, const Json &model) override;
    void removeActor(const QString &actorId) override;
    void addEntry(const QString &rootId, const Json &reaction) override;
    void editEntry(const QString &rootId, const Json &reaction) override;
    void deleteEntry(const QString &rootId, const Json &reaction) override;
    void setOtherUsersReadTime(const QString &rootId, const Json &read) override;

    // Re-sorts the list once the frames already waiting have been handled.
    void resort();

private:
    std::shared_ptr<ZelActor> rootActor(const QString &actorId) const;

    QPointer<ActorListController> m_controller;
    bool m_resortPending = false;
};

} // namespace zel
