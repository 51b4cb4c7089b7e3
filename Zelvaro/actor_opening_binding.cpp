/*
 * Hands the start screen, the push layer, the event dispatch and the link service the callbacks
 * they need to reach the session. Requests from the event dispatch and from links both end in
 * zelOpenActor, and a reader gives the dispatch the current user and workspace. The callbacks
 * share a guarded pointer to the session, which they test when they run.
 */
#include "Zelvaro/actor_opening_binding.h"

#include "core/events/events.h"
#include "core/push/push.h"
#include "core/routing/app_links/app_links_service.h"
#include "providers/zel.h"
#include "providers/zel_open_actor.h"
#include "screens/init/init_screen.h"

#include <QPointer>

namespace zel {

void bindActorOpening(Zel &zel)
{
    // Becomes null when the session object is destroyed, so a late tap or link ends quietly
    // instead of using a dangling reference.
    QPointer<Zel> session(&zel);
    InitScreenHooks::subscribeDeepLinks() = [] {
        AppLinksService::instance().subscribeDeepLinks();
    };
    InitScreenHooks::tryInitialMessage() = [] { Push::instance().tryInitialMessage(); };
    Events::instance().setActorOpener([session](Events::OpenRequest r) -> QCoro::Task<> {
        if (!session)
            co_return;
        auto open =
            zelOpenActor(*session, r.actorId, r.route, r.source, r.query, QString(), r.workspaceId);
        co_await std::move(open);
    });
    Events::instance().setSessionReader([session] {
        EventsSession facts;
        if (!session)
            return facts;
        const ZelState &state = session->state();
        if (state.user)
            facts.userId = state.user->id;
        if (state.workspace) {
            facts.workspaceId = state.workspace->id;
            try {
                facts.eventsFormId = state.workspace->formIdEvents();
            } catch (const std::logic_error &) {
                // The user and workspace ids read above stay filled.
                facts.eventsFormId = -1; // no form has it: nothing is added
            }
        }
        return facts;
    });
    AppLinksService::instance().setActorOpener(
        [session](AppLinksService::OpenRequest r) -> QCoro::Task<> {
            if (!session)
                co_return;
            auto open = zelOpenActor(*session, r.actorId, r.route, r.source, r.queryParameters,
                                     r.zelUrl, r.workspaceId);
            co_await std::move(open);
        });
}

} // namespace zel
