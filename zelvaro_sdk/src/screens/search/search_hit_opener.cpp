/*
 * Turns a search hit into navigation: chats and events are pushed on the router, people go through
 * a session command that is awaited.
 */
#include "screens/search/search_hit_opener.h"

#include "core/actor_open/actor_commands.h"
#include "core/routing/zel_router.h"
#include "providers/zel.h"

namespace zel {

namespace {
QCoro::Task<> openHit(SearchHit hit)
{
    if (const auto *chat = std::get_if<ChatHit>(&hit)) {
        ZelRouter::instance().push(QStringLiteral("/chat"), chat->actor);
        co_return;
    }
    if (const auto *event = std::get_if<EventHit>(&hit)) {
        ZelRouter::instance().push(QStringLiteral("/event"), event->actor);
        co_return;
    }
    // Only a person is left here; std::get would throw for another alternative.
    const ZelUser user = std::get<PersonHit>(hit).user;
    auto task = zelNotifier().commands().goUserInfo(user.id, std::nullopt, user);
    co_await std::move(task);
}
} // namespace

SearchHitOpener &searchHitOpener()
{
    // Callers get a mutable reference, so assigning to it changes the opener for later users.
    static SearchHitOpener opener = openHit;
    return opener;
}

} // namespace zel
