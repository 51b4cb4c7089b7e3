/*
 * Opens an actor by id in a fixed order: settle the workspace, switch or sign in when it is not
 * the current one, fetch the actor, then navigate by route. Exceptions from these steps are
 * reduced to a Failure, and the code after the try block turns that into an access-denied page, a
 * not-found page or a plain "failed". The outcome is reported to analytics just before the
 * matching result word is returned.
 */
#include "core/actor_open/actor_open.h"

#include "api/api_failure.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"

#include <QElapsedTimer>

namespace zel {

namespace {

// Why a step failed, as the opening tells it apart.
struct Failure
{
    bool isApi = false;
    QString reason;
};

} // namespace

QCoro::Task<QString> openActorFlow(QString actorId, QString chatRoute, ActorOpenDeps deps,
                                   QString eventRoute, QMap<QString, QString> query, QString route,
                                   QString site, QString source, QString workspaceId)
{
    QElapsedTimer timer;
    timer.start();
    const qint64 started = deps.nowMs ? deps.nowMs() : 0;
    // Without a nowMs callback, started is 0 and unused, and the local timer gives the duration.
    const auto elapsed = [&] { return deps.nowMs ? deps.nowMs() - started : timer.elapsed(); };
    // Any route other than chatRoute counts as "event" in analytics, an unknown one included.
    const QString kind = route == chatRoute ? QStringLiteral("chat") : QStringLiteral("event");
    bool switched = false;
    // Captures by reference, so the event carries the value switched has when track is called, not
    // when the lambda is made.
    const auto track = [&](const QString &result, std::optional<QString> reason) {
        ZelAnalytics::instance().track(
            ZelEvents::actorOpen(source, kind, result, reason, elapsed(), switched));
    };

    if (actorId.isEmpty()) {
        track(QStringLiteral("no_target"), QStringLiteral("no_actor_id"));
        co_return QStringLiteral("no_target");
    }

    QString workspace = workspaceId;
    Failure failure;
    try {
        const QString current = deps.currentWorkspaceId().value_or(QString());
        // An empty workspaceId means the current workspace: with "" and current "w1", workspace
        // becomes "w1", and no switch follows if it resolves to itself.
        if (workspace.isEmpty())
            workspace = current;
        auto resolveTask = deps.resolveWorkspace(workspace);
        if (const auto resolved = co_await std::move(resolveTask))
            workspace = *resolved;
        if (workspace != current) {
            // Set before the authorisation, so an opening that fails during the switch is still
            // reported as switched.
            switched = true;
            auto authTask = deps.authWorkspace(workspace, site);
            const bool restored = co_await std::move(authTask);
            if (!restored) {
                auto signIn = deps.startAuth(site);
                co_await std::move(signIn);
            }
            // A workspace stored by the sign-in is found now.
            auto again = deps.resolveWorkspace(workspace);
            if (const auto resolved = co_await std::move(again))
                workspace = *resolved;
        }
        auto fetchTask = deps.fetchActor(workspace, actorId);
        const std::shared_ptr<ZelActor> actor = co_await std::move(fetchTask);
        if (route == chatRoute) {
            ActorOpenNavigation to;
            // A null actor is treated like one that is not a chat and leads to the event's chat
            // tab.
            to.nav = actor && actor->isChat() ? ActorOpenNav::chat : ActorOpenNav::eventChatTab;
            to.actor = actor;
            deps.navigate(to);
        } else if (route == eventRoute) {
            ActorOpenNavigation to;
            to.nav = ActorOpenNav::event;
            to.actor = actor;
            to.query = query;
            deps.navigate(to);
        } else {
            // The route is judged only after the fetch, so a workspace switch has already happened
            // by now.
            track(QStringLiteral("no_target"), QStringLiteral("unknown_route"));
            co_return QStringLiteral("no_target");
        }
        track(QStringLiteral("opened"), std::nullopt);
        co_return QStringLiteral("opened");
    } catch (const ApiFailure &error) {
        failure = {true, error.reason()};
    } catch (...) {
        failure = {false, QStringLiteral("client")};
    }

    if (failure.isApi && failure.reason == deps.accessDeniedReason) {
        ActorOpenNavigation to;
        to.nav = ActorOpenNav::accessDenied;
        // workspace is declared outside the try block, so this is the identifier as far as it was
        // resolved before the failure.
        to.accId = workspace;
        to.actorId = actorId;
        deps.navigate(to);
        track(QStringLiteral("access_denied"), failure.reason);
        co_return QStringLiteral("access_denied");
    }
    if (failure.isApi && failure.reason == deps.notFoundReason) {
        ActorOpenNavigation to;
        to.nav = ActorOpenNav::notFound;
        to.actorId = actorId;
        deps.navigate(to);
        track(QStringLiteral("not_found"), failure.reason);
        co_return QStringLiteral("not_found");
    }
    // The remaining failures do not navigate; the caller learns of them only from the result.
    track(QStringLiteral("failed"), failure.reason);
    co_return QStringLiteral("failed");
}

} // namespace zel
