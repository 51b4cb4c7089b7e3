/*
 * Turns realtime events into changes of the home actor list, notifications or navigation. The
 * constructor subscribes handle(), which drops access events about other objects and passes the
 * rest by type to one private method. The list-changing methods read the payload's "model" and do
 * nothing to the list unless one is set and still alive. Opening, session reading and showing go
 * through replaceable functions. With the default session reader nobody is signed in, so an
 * unlisted actor is not added and a removed access takes the actor off the list.
 */
#include "core/events/events.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/push/push.h"
#include "core/startup_hooks.h"
#include "models/access_user.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "utils/uuid_v1.h"

#include <stdexcept>

namespace zel {

namespace {

// Until the session notifier's actor opening is installed, a tap is only logged.
QCoro::Task<> logOnlyOpener(Events::OpenRequest request)
{
    slog().info(QLatin1String("push tap: no actor opening installed for ") + request.route);
    co_return;
}

// The texts and the notification are taken by value, so the coroutine frame owns them while the
// task is suspended.
QCoro::Task<> showWithPush(QString ignoreKey, QString identity, ZelNotification notification)
{
    auto task = Push::instance().show(ignoreKey, identity, notification.title, notification.body,
                                      notification.image, notification.data);
    co_await std::move(task);
}

// The result refers into the event's payload and lives only as long as the event; actorUpdate()
// copies it because it has to change it.
const Json &modelOf(const EventMsg &event)
{
    const Json *model = jr::find(event.payload, "model");
    if (!model || !model->is_object())
        throw std::invalid_argument("realtime " + eventMsgTypeName(event.type).toStdString() +
                                    ": \"model\" is not an object");
    return *model;
}

// Goes through idOf, so a missing key reads as an empty text instead of an error.
QString textOf(const Json &object, const char *key)
{
    return idOf(jr::find(object, key));
}

// The root actor of a thread entry: its "rootActorId", else the one in "treeInfo".
QString rootActorIdOf(const Json &model)
{
    QString root = textOf(model, "rootActorId");
    // A blank value counts as absent: "rootActorId": " " with "treeInfo": {"rootActorId": "42"}
    // gives "42". With neither, the result is empty.
    if (root.isEmpty()) {
        if (const Json *tree = jr::find(model, "treeInfo"))
            root = textOf(*tree, "rootActorId");
    }
    return root;
}

// A model whose "access" is missing or not an array counts as giving the user no access, which
// keeps an unlisted actor out and makes accessRemoval() drop a listed one.
bool accessHasUser(const Json &model, qint64 userId)
{
    const Json *access = jr::find(model, "access");
    if (!access || !access->is_array())
        return false;
    for (const Json &entry : *access) {
        if (entry.is_object() && AccessUser::fromJson(entry).userId == userId)
            return true;
    }
    return false;
}

} // namespace

Events &Events::instance()
{
    // Kept for the life of the process, like the stream it reads.
    static auto *events = new Events;
    return *events;
}

Events::Events(EventsController &stream, QObject *parent)
    : QObject(parent)
    , m_openActor(logOnlyOpener)
    , m_session([] { return EventsSession{}; })
    , m_show(showWithPush)
{
    // Subscribing after the initializers means that the functions handle() relies on are already
    // set when the first event arrives.
    m_subscription = stream.listen([this](const EventMsg &event) { handle(event); });
}

Events::~Events() = default;

// The list is not owned. The signal is emitted on every call, also for null or the same list, but
// not when the list is destroyed.
void Events::setActorsController(RealtimeActorList *list)
{
    m_list = list;
    Q_EMIT stateChanged();
}

void Events::handle(const EventMsg &event)
{
    // Must come before the switch: the model of such an event carries the id of another kind of
    // object, which the handlers would look up as an actor id.
    if (isNonActorAccessEvent(event))
        return;
    switch (event.type) {
    case EventMsgType::appPushTap:
        openTapped(event.payload);
        break;
    case EventMsgType::updateActor:
    case EventMsgType::viewActor:
    // A created or changed access takes the actor path because it can give the user an actor that
    // the list does not hold yet.
    case EventMsgType::updateAccess:
    case EventMsgType::createAccess:
        actorUpdate(event);
        break;
    case EventMsgType::deleteAccess:
        accessRemoval(event);
        break;
    case EventMsgType::createReaction:
        newEntry(event);
        break;
    case EventMsgType::updateReaction:
    case EventMsgType::deleteReaction:
        changedEntry(event);
        break;
    case EventMsgType::readReaction:
        readMark(event);
        break;
    case EventMsgType::createRequestAccess:
        // A request has no root actor to pass as the ignore key, and a new UUID as its identity
        // keeps one request's notification apart from another's.
        notify(event, QString(), UuidV1::generate());
        break;
    default:
        break;
    }
}

void Events::actorUpdate(const EventMsg &event)
{
    // Copied because the privileges come beside the model in the payload, while the list expects
    // them inside it.
    Json model = modelOf(event);
    if (const Json *privs = jr::find(event.payload, "privs"); !jr::isMissing(privs))
        model["privs"] = *privs;
    RealtimeActorList *list = m_list.data();
    if (!list)
        return;
    const QString id = textOf(model, "id");
    // An actor already listed is updated without looking at the session, the form or its access;
    // those checks only decide whether a new one may join.
    if (list->containsActor(id)) {
        list->updateActor(model);
        return;
    }
    const EventsSession session = m_session();
    if (!session.userId || session.workspaceId.isEmpty())
        return;
    RealtimeActorFacts facts;
    facts.workspaceId = textOf(model, "accId");
    facts.formId = jr::lenientInt(model, "formId", 0);
    if (const Json *data = jr::find(model, "data"))
        facts.chatType = textOf(*data, "chatType");
    // For example, workspace "w1", form 7 and chat type "group" in a session with "w1" and events
    // form 7 pass for a chats list but not for an events list. The user must also be in the
    // actor's "access", and the list itself still decides by age.
    if (shouldAddActorToRealtimeList(facts, session.eventsFormId, list->listType(),
                                     session.workspaceId) &&
        accessHasUser(model, *session.userId))
        list->addActorIfInRange(model);
}

void Events::accessRemoval(const EventMsg &event)
{
    const Json &model = modelOf(event);
    RealtimeActorList *list = m_list.data();
    if (!list)
        return;
    const QString id = textOf(model, "id");
    if (!list->containsActor(id))
        return;
    // The model's "access" is taken as what remains after the deletion. If the user is still in
    // it, someone else lost access and only the access is replaced; otherwise, or with nobody
    // signed in, the actor leaves the list.
    const EventsSession session = m_session();
    if (session.userId && accessHasUser(model, *session.userId))
        list->replaceAccess(id, model);
    else
        list->removeActor(id);
}

void Events::newEntry(const EventMsg &event)
{
    const Json &model = modelOf(event);
    const QString root = rootActorIdOf(model);
    // Comes before the list check, so an entry is announced even when its root actor is not listed
    // or no list is set. The root id serves as the ignore key.
    notify(event, root, textOf(model, "id"));
    if (RealtimeActorList *list = m_list.data(); list && list->containsActor(root))
        list->addEntry(root, model);
}

void Events::changedEntry(const EventMsg &event)
{
    const Json &model = modelOf(event);
    const QString root = rootActorIdOf(model);
    RealtimeActorList *list = m_list.data();
    if (!list || !list->containsActor(root))
        return;
    // handle() sends only updateReaction and deleteReaction here, so the other branch means a
    // deletion; a further type routed here would be treated as one.
    if (event.type == EventMsgType::updateReaction)
        list->editEntry(root, model);
    else
        list->deleteEntry(root, model);
}

void Events::readMark(const EventMsg &event)
{
    const Json &model = modelOf(event);
    const QString root = rootActorIdOf(model);
    RealtimeActorList *list = m_list.data();
    if (!list || !list->containsActor(root))
        return;
    // The list keeps the read time of other users, so the user's own mark is skipped. The reader
    // stands in the payload beside the model and is compared as text: user 15 matches "15". A mark
    // without a reader is applied as another user's.
    const EventsSession session = m_session();
    const Json *reader = jr::find(event.payload, "userId");
    if (session.userId && !jr::isMissing(reader) &&
        jr::textOf(*reader) == QString::number(*session.userId))
        return;
    list->setOtherUsersReadTime(root, model);
}

void Events::notify(const EventMsg &event, const QString &ignoreKey, const QString &identity)
{
    if (!event.notification)
        return;
    // Only settings that are present and have mobPush off suppress the notification; an event
    // without settings is shown.
    if (event.notifySettings && !event.notifySettings->mobPush)
        return;
    detached(m_show(ignoreKey, identity, *event.notification), QStringLiteral("events_notify"));
}

void Events::openTapped(const Json &payload)
{
    const auto target = pushTapTarget(payload);
    if (!target) {
        slog().warning(QLatin1String("push tap without a target: ") +
                       QString::fromStdString(payload.dump()));
        // The tap opens nothing, so it is recorded as a failed actor opening with the reason
        // "unroutable_payload".
        ZelAnalytics::instance().track(ZelEvents::actorOpen(
            QStringLiteral("push"), QStringLiteral("event"), QStringLiteral("no_target"),
            QStringLiteral("unroutable_payload"), 0, false));
        return;
    }
    // The values fill OpenRequest by position, so their order must follow its fields; the target's
    // accId becomes the request's workspaceId.
    detached(m_openActor(OpenRequest{target->actorId, target->route, QStringLiteral("push"),
                                     target->accId, target->query}),
             QStringLiteral("push_tap"));
}

// The first call constructs the notifier, which subscribes it to the stream; later calls change
// nothing.
void EventsNotifierHook::createEventsNotifier()
{
    Events::instance();
}

} // namespace zel
