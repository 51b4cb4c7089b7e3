/*
 * Connects the generic actor-opening flow to the running app. zelOpenActor builds a table of
 * callbacks with zelActorOpenDeps and passes it to openActorFlow, which reaches the session,
 * stored workspaces, sign-in, actor loading and routing through those callbacks. The navigate
 * callback ends in navigateActorOpen, which turns the outcome into a route push. The session is
 * held weakly throughout, because the flow suspends and the session object may be destroyed before
 * it resumes.
 */
#include "providers/zel_open_actor.h"

#include "core/auth/auth.h"
#include "core/routing/app_route.h"
#include "core/routing/nav_queries.h"
#include "core/services/actors_service.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "providers/zel.h"
#include "utils/access_request.h"

#include <QPointer>

namespace zel {

void navigateActorOpen(const ActorOpenNavigation &to, const QString &selectedWorkspaceId)
{
    switch (to.nav) {
    case ActorOpenNav::chat:
        Routes::chat.push(nullptr, to.actor);
        return;
    case ActorOpenNav::eventChatTab: {
        const NavEventQ query(QStringLiteral("chat"));
        Routes::event.push(&query, to.actor);
        return;
    }
    case ActorOpenNav::event: {
        const NavEventQ query(to.query.value(QStringLiteral("tab")));
        Routes::event.push(&query, to.actor);
        return;
    }
    case ActorOpenNav::accessDenied: {
        // An empty id means no workspace is selected, so it becomes nullopt and resolveAccId is
        // not handed an empty string as if it were an id.
        const std::optional<QString> selected =
            selectedWorkspaceId.isEmpty() ? std::nullopt : std::optional(selectedWorkspaceId);
        const NavAccActorId query(AccessRequest::resolveAccId(to.accId, selected), to.actorId);
        Routes::eventAccessDenied.push(&query);
        return;
    }
    case ActorOpenNav::notFound: {
        const NavAccActorId query(QString(), to.actorId);
        Routes::eventNotFound.push(&query);
        return;
    }
    }
}

namespace {

std::optional<QString> selectedWorkspaceOf(const Zel &zel)
{
    if (!zel.state().workspace)
        return std::nullopt;
    return zel.state().workspace->id;
}

} // namespace

ActorOpenDeps zelActorOpenDeps(Zel &zel)
{
    // QPointer turns null when the session is destroyed, so a callback that runs late takes its
    // fallback: no workspace id, a refused auth, or an empty selection.
    QPointer<Zel> session(&zel);
    ActorOpenDeps deps;
    deps.currentWorkspaceId = [session]() -> std::optional<QString> {
        return session ? selectedWorkspaceOf(*session) : std::nullopt;
    };
    deps.resolveWorkspace = [](QString workspaceId) -> QCoro::Task<std::optional<QString>> {
        auto find = Storage::db().findWorkspace(workspaceId);
        const auto stored = co_await std::move(find);
        if (!stored)
            co_return std::nullopt;
        co_return stored->id;
    };
    deps.authWorkspace = [session](QString workspaceId, QString site) -> QCoro::Task<bool> {
        if (!session)
            co_return false;
        auto auth = session->auth(workspaceId,
                                  site.isEmpty() ? std::nullopt : std::optional<QString>(site));
        co_return co_await std::move(auth);
    };
    deps.startAuth = [](QString site) -> QCoro::Task<> {
        auto signIn =
            Auth::instance().start(true, site.isEmpty() ? std::nullopt : std::optional(site));
        co_await std::move(signIn);
    };
    deps.fetchActor = [](QString workspaceId,
                         QString actorId) -> QCoro::Task<std::shared_ptr<ZelActor>> {
        auto fetch = ActorsService::instance().actorGet(workspaceId, actorId);
        co_return co_await std::move(fetch);
    };
    // The selection is read when navigation happens, not when the table is built, so a workspace
    // switched during the flow is respected.
    deps.navigate = [session](const ActorOpenNavigation &to) {
        navigateActorOpen(to,
                          session ? selectedWorkspaceOf(*session).value_or(QString()) : QString());
    };
    return deps;
}

QCoro::Task<> zelOpenActor(Zel &zel, QString actorId, QString route, QString source,
                           QMap<QString, QString> queryParameters, QString zelUrl,
                           QString workspaceId)
{
    // Most of these arguments are strings and their order differs from this function's own
    // parameters (route, zelUrl, source here), so a swapped pair would still compile.
    auto flow =
        openActorFlow(actorId, Routes::chat.path(), zelActorOpenDeps(zel), Routes::event.path(),
                      queryParameters, route, zelUrl, source, workspaceId);
    co_await std::move(flow);
}

} // namespace zel
