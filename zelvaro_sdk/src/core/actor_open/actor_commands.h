#pragma once

#include "models/access_user.h"
#include "models/zel_actor.h"
#include "models/zel_user.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zel {

// The server calls the shared actor commands make; the actor method
// wrappers implement it.
class ActorCommandsApi
{
public:
    virtual ~ActorCommandsApi() = default;
    virtual QCoro::Task<std::shared_ptr<ZelActor>> actorGetByRef(QString accId, qint64 formId,
                                                                 QString ref) = 0;
    virtual QCoro::Task<std::shared_ptr<ZelActor>> createActor(QString accId, qint64 formId,
                                                               Json data, QString description,
                                                               std::optional<QString> ref,
                                                               QString title) = 0;
    // "access_rule/actor/share": the actor's access list after the change.
    virtual QCoro::Task<QList<AccessUser>> shareAccess(QString accId, QString actorId,
                                                       QList<AccessShare> shares) = 0;
    virtual QCoro::Task<ZelUser> userGet(QString accId, qint64 userId) = 0;
    // "widget/chat/by-ref/create": the workspace's widget chat.
    virtual QCoro::Task<std::shared_ptr<ZelActor>> widgetChatCreate(QString accId,
                                                                    QString widgetRef) = 0;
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

    // Opens (creating when needed) the one-to-one chat with the peer. Lookup
    // failures other than "notFound" are logged and end the command.
    QCoro::Task<> goP2P(ZelUser peer, QString route, bool isCall = false);
    QCoro::Task<> goUserInfo(qint64 userId, std::optional<QString> routeFrom = std::nullopt,
                             std::optional<ZelUser> user = std::nullopt);
    QCoro::Task<std::shared_ptr<ZelActor>>
    createNewEvent(Json data, QString description, QList<AccessUserWithPrivs> users, QString title,
                   std::optional<QString> ref = std::nullopt);
    QCoro::Task<> createGroupChat(QString title, QList<ZelUser> users);
    QCoro::Task<> shareAccess(std::shared_ptr<ZelActor> actor, QList<AccessUserWithPrivs> users);
    QCoro::Task<> widgetChatCreate();

private:
    QString requireWorkspace() const;

    std::shared_ptr<ActorCommandsApi> m_api;
    ActorCommandsContext m_context;
};

} // namespace zel
