#pragma once

#include "api/ws/event_stream.h"
#include "core/events/events_decisions.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace zel {

// The home screen's actor list as the realtime dispatch changes it. The
// paged list controller of actors implements it; every change re-sorts the
// list where the change asks for that.
class RealtimeActorList : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual SmartListType listType() const = 0;
    virtual bool containsActor(const QString &actorId) const = 0;
    // Updates the listed actor in place from the model (title, description,
    // access, data, privileges) and re-sorts.
    virtual void updateActor(const Json &model) = 0;
    // Adds the actor when the list is empty or its oldest item is older.
    virtual void addActorIfInRange(const Json &model) = 0;
    virtual void replaceAccess(const QString &actorId, const Json &model) = 0;
    virtual void removeActor(const QString &actorId) = 0;
    // A new thread entry of a listed root actor (marks, latest entry,
    // re-sort, execution-state refresh for sign, done and reject).
    virtual void addEntry(const QString &rootId, const Json &reaction) = 0;
    // Edits and deletions change the root only when they touch its latest entry.
    virtual void editEntry(const QString &rootId, const Json &reaction) = 0;
    virtual void deleteEntry(const QString &rootId, const Json &reaction) = 0;
    virtual void setOtherUsersReadTime(const QString &rootId, const Json &read) = 0;
};

// Who is signed in and where, as the dispatch needs it.
struct EventsSession
{
    std::optional<qint64> userId;
    QString workspaceId;
    qint64 eventsFormId = 0;
};

// The first reader of the realtime stream: keeps the home list current,
// shows notifications for new thread entries and access requests, and opens
// the target of a tapped notification.
class Events : public QObject
{
    Q_OBJECT
public:
    struct OpenRequest
    {
        QString actorId;
        QString route;
        QString source;
        QString workspaceId;
        QMap<QString, QString> query;
    };
    using ActorOpener = std::function<QCoro::Task<>(OpenRequest)>;
    using SessionReader = std::function<EventsSession()>;
    using NotificationShower = std::function<QCoro::Task<>(QString ignoreKey, QString identity,
                                                           ZelNotification notification)>;

    // The process-wide notifier; creating it subscribes it to the stream.
    static Events &instance();

    explicit Events(EventsController &stream = eventsController(), QObject *parent = nullptr);
    ~Events() override;

    // The list the home screen shows now; a destroyed list reads as none.
    void setActorsController(RealtimeActorList *list);
    RealtimeActorList *actorsController() const { return m_list.data(); }

    void setActorOpener(ActorOpener opener) { m_openActor = std::move(opener); }
    void setSessionReader(SessionReader reader) { m_session = std::move(reader); }
    void setNotificationShower(NotificationShower shower) { m_show = std::move(shower); }

    // One event, as the stream delivers it. A malformed event throws.
    void handle(const EventMsg &event);

Q_SIGNALS:
    void stateChanged();

private:
    void actorUpdate(const EventMsg &event);
    void accessRemoval(const EventMsg &event);
    void newEntry(const EventMsg &event);
    void changedEntry(const EventMsg &event);
    void readMark(const EventMsg &event);
    void notify(const EventMsg &event, const QString &ignoreKey, const QString &identity);
    void openTapped(const Json &payload);

    QPointer<RealtimeActorList> m_list;
    EventSubscription m_subscription;
    ActorOpener m_openActor;
    SessionReader m_session;
    NotificationShower m_show;
};

} // namespace zel
