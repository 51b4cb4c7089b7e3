/*
 * Binds the actor commands to a live session through a set of callbacks. The reading callbacks
 * look at the session's state when they are called, not when the context is built, so a later
 * workspace switch or sign-in is seen without a new context. The pushing callbacks hand their
 * arguments on to the router.
 */
#include "providers/session_actor_commands.h"

#include "api/rpc/api_config.h"
#include "core/routing/app_route.h"
#include "core/routing/nav_queries.h"
#include "providers/zel.h"
#include "utils/clock.h"

#include <stdexcept>

namespace zel {

namespace {

const ZelSelectedWorkspace &selected(const Zel &zel)
{
    if (!zel.state().workspace)
        throw std::logic_error("no workspace is selected");
    return *zel.state().workspace;
}

} // namespace

ActorCommandsContext sessionActorCommandsContext(const Zel &zel)
{
    // The lambdas keep this pointer, so the session must outlive the context and its copies.
    const Zel *session = &zel;
    ActorCommandsContext c;
    // Having no workspace is a normal answer here, while eventsFormId and widgetRef throw
    // std::logic_error through selected().
    c.workspaceId = [session]() -> std::optional<QString> {
        if (!session->state().workspace)
            return std::nullopt;
        return session->state().workspace->id;
    };
    c.eventsFormId = [session] { return selected(*session).formIdEvents(); };
    c.currentUser = [session] { return session->state().user; };
    c.widgetRef = [session] {
        const auto &config = selected(*session).config;
        return config ? config->widgetAiConsoleRef : QString();
    };
    c.pushActor = [](const QString &route, std::shared_ptr<ZelActor> actor) {
        ZelRouter::instance().push(route, std::move(actor));
    };
    c.pushUser = [](qint64 userId, std::optional<QString> routeFrom, ZelUser user) {
        const NavUserInfoQ query(std::move(routeFrom), userId);
        Routes::user.push(&query, std::move(user));
    };
    c.pushMeeting = [](const QString &title, CallOptions options) {
        const NavMeetingQ query(title);
        Routes::meeting.push(&query, std::move(options));
    };
    c.nowSeconds = [] { return Clock::system().now().toSecsSinceEpoch(); };
    return c;
}

} // namespace zel
