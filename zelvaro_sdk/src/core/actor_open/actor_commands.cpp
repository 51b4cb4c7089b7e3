/*
 * Runs the actor commands that screens share: they read the session through the context's
 * callbacks, await the server through the API interface, and several end by pushing a screen. New
 * one-to-one and group chats go through createNewEvent, which creates the actor, then grants
 * access, then uploads files. shareAccess writes the server's answer back into the shared actor
 * object. The coroutines use the members after suspending, so the ActorCommands object must
 * outlive its running tasks.
 */
#include "core/actor_open/actor_commands.h"

#include "api/api_failure.h"
#include "utils/logger.h"

namespace zel {

namespace {

// The cause must not be null, since rethrowing a null exception_ptr is undefined. An exception not
// derived from std::exception carries no readable text.
std::string causeText(const std::exception_ptr &cause)
{
    try {
        std::rethrow_exception(cause);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace

// The base class is initialised before the members, so the message is built while actor and cause
// still hold their values. A null actor leaves the id empty, as in "EventCreatedPartially():
// unknown error".
EventCreatedPartially::EventCreatedPartially(std::shared_ptr<ZelActor> actor,
                                             std::exception_ptr cause)
    : std::runtime_error("EventCreatedPartially(" + (actor ? actor->id.toStdString() : "") +
                         "): " + causeText(cause))
    , m_actor(std::move(actor))
    , m_cause(std::move(cause))
{}

ActorCommands::ActorCommands(std::shared_ptr<ActorCommandsApi> api, ActorCommandsContext context)
    : m_api(std::move(api))
    , m_context(std::move(context))
{}

QString ActorCommands::requireWorkspace() const
{
    const auto workspace = m_context.workspaceId();
    if (!workspace)
        throw std::logic_error("no workspace is selected");
    return *workspace;
}

QCoro::Task<> ActorCommands::goP2P(ZelUser peer, QString route, bool isCall)
{
    const QString workspace = requireWorkspace();
    const qint64 formId = m_context.eventsFormId();
    const ZelUser me = m_context.currentUser().value_or(ZelUser());
    // The same ref serves the lookup and, when nothing is found, the creation, which is what lets
    // a later lookup by that ref find this chat.
    const auto [ref, title] = ZelActor::createP2pRefTitle(peer, me);

    std::shared_ptr<ZelActor> chat;
    try {
        auto lookup = m_api->actorGetByRef(workspace, formId, ref);
        chat = co_await std::move(lookup);
    } catch (const RpcException &error) {
        // "notFound" is the expected answer for a first conversation: chat stays null and the
        // creation below runs. Any other reason must end here, or a passing error could create a
        // chat under a ref that already has one.
        if (error.reason() != QLatin1String("notFound")) {
            slog().info(QLatin1String("ActorsService.instance.actorGetByRef error RpcException: ") +
                        QString::fromUtf8(error.what()));
            co_return;
        }
    } catch (const std::exception &error) {
        slog().info(QLatin1String("ActorsService.instance.actorGetByRef error unknown: ") +
                    QString::fromUtf8(error.what()));
        co_return;
    }

    const QList<AccessUserWithPrivs> share{{peer, AccessUserPrivs::VMR()}};
    if (!chat) {
        const qint64 now = m_context.nowSeconds();
        auto create =
            createNewEvent(Json{{"startDate", now}, {"endDate", now}, {"chatType", "p2p"}},
                           QString(), {}, share, title, ref);
        chat = co_await std::move(create);
    }
    // createNewEvent has already shared a new chat; this also covers a chat found by ref that does
    // not list the peer.
    if (!chat->hasUser(peer.id)) {
        auto grant = shareAccess(chat, share);
        co_await std::move(grant);
    }
    // Every route other than "/meeting" opens the chat screen.
    if (route != QLatin1String("/meeting")) {
        m_context.pushActor(QStringLiteral("/chat"), chat);
        co_return;
    }
    // The meeting screen starts the call from these options.
    CallOptions options;
    options.actorId = chat->id;
    options.workspaceId = chat->accId;
    options.title = chat->title();
    options.microphoneOn = isCall;
    options.cameraOn = false;
    if (isCall) {
        options.peerUserId = peer.id;
        options.peerSaId = peer.saId;
    }
    // The title is read from chat and not from options, which is moved in the same call.
    m_context.pushMeeting(chat->title(), std::move(options));
}

QCoro::Task<> ActorCommands::goUserInfo(qint64 userId, std::optional<QString> routeFrom,
                                        std::optional<ZelUser> user)
{
    const QString workspace = requireWorkspace();
    // A user passed in is shown without a request; otherwise the fetch fills the optional before
    // it is dereferenced below.
    if (!user) {
        auto fetch = m_api->userGet(workspace, userId);
        user = co_await std::move(fetch);
    }
    m_context.pushUser(userId, routeFrom, *user);
}

QCoro::Task<std::shared_ptr<ZelActor>>
ActorCommands::createNewEvent(Json data, QString description, QStringList files,
                              QList<AccessUserWithPrivs> users, QString title,
                              std::optional<QString> ref, std::optional<SmartFormChange> smartForm)
{
    ActorCreate request;
    request.accId = requireWorkspace();
    request.formId = m_context.eventsFormId();
    request.data = std::move(data);
    request.description = std::move(description);
    request.ref = std::move(ref);
    request.smartForm = std::move(smartForm);
    request.title = std::move(title);
    // A failure of the creation itself reaches the caller unchanged.
    auto create = m_api->createActor(std::move(request));
    std::shared_ptr<ZelActor> actor = co_await std::move(create);
    // From here on the event exists: a failure must not lose it. A failed
    // share still lets the files go up (the picked files exist nowhere else
    // once the editor closes); the first failure is reported afterwards.
    std::exception_ptr failure;
    try {
        auto grant = shareAccess(actor, users);
        co_await std::move(grant);
    } catch (...) {
        // The exception is only stored here, because co_await is not allowed inside a handler and
        // the upload still has to be awaited.
        failure = std::current_exception();
    }
    if (!files.isEmpty()) {
        try {
            auto upload = attachFiles(actor, files);
            co_await std::move(upload);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        throw EventCreatedPartially(actor, failure);
    co_return actor;
}

// Uploads one file at a time, so ids keeps the order of files. A failed upload leaves before
// attach: if the second of three fails, the first is stored but none is attached.
QCoro::Task<> ActorCommands::attachFiles(std::shared_ptr<ZelActor> actor, QStringList files)
{
    QList<qint64> ids;
    for (const QString &file : files) {
        auto upload = m_api->uploadFile(actor->accId, file);
        const Attachment stored = co_await std::move(upload);
        ids.append(stored.id);
    }
    auto attach = m_api->attach(actor->accId, actor->id, ids);
    co_await std::move(attach);
    actor->notifyListeners();
}

// Unlike goP2P this passes no ref and looks nothing up, so each call asks for a new chat.
QCoro::Task<> ActorCommands::createGroupChat(QString title, QList<ZelUser> users)
{
    const qint64 now = m_context.nowSeconds();
    QList<AccessUserWithPrivs> share;
    for (const ZelUser &user : users)
        share.append({user, AccessUserPrivs::V()});
    auto create = createNewEvent(Json{{"startDate", now}, {"endDate", now}, {"chatType", "group"}},
                                 QString(), {}, share, title);
    const std::shared_ptr<ZelActor> chat = co_await std::move(create);
    m_context.pushActor(QStringLiteral("/chat"), chat);
}

QCoro::Task<> ActorCommands::shareAccess(std::shared_ptr<ZelActor> actor,
                                         QList<AccessUserWithPrivs> users)
{
    // createNewEvent calls this without checking its users, so an empty list has to mean no
    // request and no change to the actor.
    if (users.isEmpty())
        co_return;
    QList<AccessShare> shares;
    for (const AccessUserWithPrivs &entry : users)
        shares.append({QStringLiteral("create"), entry.user.id, entry.privs});
    auto call = m_api->shareAccess(actor->accId, actor->id, shares);
    const QList<AccessUser> access = co_await std::move(call);
    ZelActor::Changes changes;
    changes.access = access;
    if (const auto me = m_context.currentUser()) {
        // The user's own rights come from the returned list too; when the user is not in it,
        // changes.privs is not assigned.
        for (const AccessUser &entry : access) {
            if (entry.userId == me->id)
                changes.privs = entry.privs;
        }
    }
    actor->update(changes);
}

QCoro::Task<> ActorCommands::widgetChatCreate()
{
    const QString workspace = requireWorkspace();
    auto create = m_api->widgetChatCreate(workspace, m_context.widgetRef());
    const std::shared_ptr<ZelActor> chat = co_await std::move(create);
    m_context.pushActor(QStringLiteral("/chat"), chat);
}

} // namespace zel
