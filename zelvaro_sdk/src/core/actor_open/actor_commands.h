#pragma once

#include "core/callkit/call_options.h"
#include "core/services/actors_service.h"
#include "models/access_user.h"
#include "models/attachment.h"
#include "models/smart_form_change.h"
#include "models/zel_actor.h"
#include "models/zel_user.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zel {

// The server calls the shared actor commands make; the actor service and
// the method wrappers implement it.
class ActorCommandsApi
{
public:
    virtual ~ActorCommandsApi() = default;
    virtual QCoro::Task<std::shared_ptr<ZelActor>> actorGetByRef(QString accId, qint64 formId,
                                                                 QString ref) = 0;
    virtual QCoro::Task<std::shared_ptr<ZelActor>> createActor(ActorCreate create) = 0;
    // "access_rule/actor/share": the actor's access list after the change.
    virtual QCoro::Task<QList<AccessUser>> shareAccess(QString accId, QString actorId,
                                                       QList<AccessShare> shares) = 0;
    virtual QCoro::Task<ZelUser> userGet(QString accId, qint64 userId) = 0;
    // "widget/chat/by-ref/create": the workspace's widget chat.
    virtual QCoro::Task<std::shared_ptr<ZelActor>> widgetChatCreate(QString accId,
                                                                    QString widgetRef) = 0;
    // One local file to the workspace's storage: the stored file's record.
    virtual QCoro::Task<Attachment> uploadFile(QString accId, QString filePath) = 0;
    // "attachment/attach": stored files added to an actor in one call.
    virtual QCoro::Task<> attach(QString accId, QString actorId, QList<qint64> attachmentIds) = 0;
};

// What the commands read of the session and where they navigate.
struct ActorCommandsContext
{
    std::function<std::optional<QString>()> workspaceId;
    // The workspace's events form; throws when it has none.
    std::function<qint64()> eventsFormId;
    std::function<std::optional<ZelUser>()> currentUser;
    // The widget reference of the workspace's configuration.
    std::function<QString()> widgetRef;
    std::function<void(const QString &route, std::shared_ptr<ZelActor> actor)> pushActor;
    std::function<void(qint64 userId, std::optional<QString> routeFrom, ZelUser user)> pushUser;
    // "/meeting" with the title as its query and the call's options.
    std::function<void(const QString &title, CallOptions options)> pushMeeting;
    // Seconds since the Unix epoch.
    std::function<qint64()> nowSeconds;
};

// An event was created but a step after the creation failed; the event
// editor keeps the created event.
class EventCreatedPartially : public std::runtime_error
{
public:
    EventCreatedPartially(std::shared_ptr<ZelActor> actor, std::exception_ptr cause);
    const std::shared_ptr<ZelActor> &actor() const { return m_actor; }
    const std::exception_ptr &cause() const { return m_cause; }

private:
    std::shared_ptr<ZelActor> m_actor;
    std::exception_ptr m_cause;
};

// The actor commands several screens share: one-to-one chats, user
// information, new events and group chats, and granting access.
class ActorCommands
{
public:
    ActorCommands(std::shared_ptr<ActorCommandsApi> api, ActorCommandsContext context);

    // Opens (creating when needed) the one-to-one chat with the peer, or its
    // meeting on "/meeting" (a call to the peer with isCall). Lookup failures
    // other than "notFound" are logged and end the command.
    QCoro::Task<> goP2P(ZelUser peer, QString route, bool isCall = false);
    QCoro::Task<> goUserInfo(qint64 userId, std::optional<QString> routeFrom = std::nullopt,
                             std::optional<ZelUser> user = std::nullopt);
    // Creates an event on the workspace's events form (with the smart-form
    // change), grants the users access, then uploads the files (local paths)
    // one after another and attaches them in one call. A failed creation is
    // thrown as it is; a failure after it as EventCreatedPartially.
    QCoro::Task<std::shared_ptr<ZelActor>>
    createNewEvent(Json data, QString description, QStringList files,
                   QList<AccessUserWithPrivs> users, QString title,
                   std::optional<QString> ref = std::nullopt,
                   std::optional<SmartFormChange> smartForm = std::nullopt);
    QCoro::Task<> createGroupChat(QString title, QList<ZelUser> users);
    QCoro::Task<> shareAccess(std::shared_ptr<ZelActor> actor, QList<AccessUserWithPrivs> users);
    QCoro::Task<> widgetChatCreate();

private:
    QString requireWorkspace() const;
    QCoro::Task<> attachFiles(std::shared_ptr<ZelActor> actor, QStringList files);

    std::shared_ptr<ActorCommandsApi> m_api;
    ActorCommandsContext m_context;
};

} // namespace zel
