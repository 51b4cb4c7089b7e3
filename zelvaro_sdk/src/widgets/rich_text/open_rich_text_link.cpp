/*
 * Sends a tapped link to the user, actor or app link opener. openRichTextLink chooses by the
 * address prefix and openLinkifiedElement by the element's kind, then both use the same helpers
 * for users and actors. An actor opens under the loader from either path, while a user gets the
 * loader only from a linkified element.
 */
#include "widgets/rich_text/open_rich_text_link.h"

#include "core/actor_open/actor_commands.h"
#include "core/guard/guarded.h"
#include "core/routing/app_links/app_links_service.h"
#include "providers/zel.h"
#include "providers/zel_open_actor.h"
#include "widgets/ui/loader_service.h"

namespace zel {

namespace {

const QLatin1String kUserScheme("zel-user:");
const QLatin1String kActorScheme("zel-actor:");

std::optional<qint64> userIdOf(const QString &text)
{
    // toLongLong rejects empty text, trailing letters and values beyond 64 bits, so "42" gives 42
    // and "42x" gives nothing.
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

QCoro::Task<> showUser(qint64 id)
{
    // A coroutine lambda reads its captures from the closure object, so that object must outlive
    // the run; this local lives until the co_await below ends.
    auto open = [id]() -> QCoro::Task<> {
        auto task = zelNotifier().commands().goUserInfo(id);
        co_await std::move(task);
    };
    auto guarded = guardedAsync(open, QStringLiteral("rich_text_open_user"));
    co_await std::move(guarded);
}

QCoro::Task<> openActor(QString actorId, QString source)
{
    auto open = zelOpenActor(zelNotifier(), actorId, QStringLiteral("/event"), source);
    auto shown = LoaderService::show(std::move(open));
    co_await std::move(shown);
}

} // namespace

QCoro::Task<> openRichTextLink(QString url)
{
    if (url.startsWith(kUserScheme)) {
        const std::optional<qint64> id = userIdOf(url.mid(kUserScheme.size()));
        if (id)
            co_await showUser(*id);
        // A malformed user id ends here too, so "zel-user:abc" never reaches the app links.
        co_return;
    }
    if (url.startsWith(kActorScheme)) {
        co_await openActor(url.mid(kActorScheme.size()), QStringLiteral("details"));
        co_return;
    }
    auto open = AppLinksService::instance().openLink(url);
    co_await std::move(open);
}

QCoro::Task<> openLinkifiedElement(LinkElement element)
{
    switch (element.kind) {
    case LinkElement::Kind::user: {
        const std::optional<qint64> id = userIdOf(element.target);
        if (!id)
            co_return;
        auto shown = LoaderService::show(showUser(*id));
        co_await std::move(shown);
        co_return;
    }
    case LinkElement::Kind::event:
        co_await openActor(element.target, QStringLiteral("link"));
        co_return;
    default: {
        auto open = AppLinksService::instance().openLink(element.target);
        co_await std::move(open);
    }
    }
}

} // namespace zel
