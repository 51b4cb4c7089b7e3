#pragma once

#include "models/zel_actor.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zel {

// Where an opening leads.
enum class ActorOpenNav { chat, eventChatTab, event, accessDenied, notFound };

// One navigation asked of the session: the place and what it needs.
struct ActorOpenNavigation
{
    ActorOpenNav nav = ActorOpenNav::event;
    QString accId;
    std::shared_ptr<ZelActor> actor;
    QString actorId;
    QMap<QString, QString> query;
};

// The operations the opening works through; the session notifier binds them.
struct ActorOpenDeps
{
    std::function<std::optional<QString>()> currentWorkspaceId;
    // The stored workspace an identifier (or a prefix of one) names.
    std::function<QCoro::Task<std::optional<QString>>(QString workspaceId)> resolveWorkspace;
    // Opens a stored workspace; false when it has no usable session.
    std::function<QCoro::Task<bool>(QString workspaceId, QString site)> authWorkspace;
    // Signs in on the site and completes after the sign-in.
    std::function<QCoro::Task<>(QString site)> startAuth;
    std::function<QCoro::Task<std::shared_ptr<ZelActor>>(QString workspaceId, QString actorId)>
        fetchActor;
    std::function<void(const ActorOpenNavigation &)> navigate;
    QString accessDeniedReason = QStringLiteral("accessDenied");
    QString notFoundReason = QStringLiteral("notFound");
    // Milliseconds of a steady clock, for the "actor_open" duration.
    std::function<qint64()> nowMs;
};

// Opens an actor, switching the workspace first when it lives in another
// one. Never throws: the result is "opened", "access_denied", "not_found",
// "failed" or "no_target", and each opening sends one "actor_open" event.
QCoro::Task<QString> openActorFlow(QString actorId, QString chatRoute, ActorOpenDeps deps,
                                   QString eventRoute, QMap<QString, QString> query, QString route,
                                   QString site, QString source, QString workspaceId);

} // namespace zel
