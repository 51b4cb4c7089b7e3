#include "screens/home/home_actor_row.h"

#include "core/routing/zel_router.h"
#include "kit_list_row.h"
#include "models/zel_actor.h"
#include "models/zel_reaction.h"
#include "zel_avatar_text.h"

namespace zel {

namespace {
QString preview(const ZelActor &actor)
{
    const QString text = actor.lastReaction ? actor.lastReaction->description : actor.description;
    return text.simplified();
}

QString when(const ZelActor &actor)
{
    const QDateTime at = actor.updated().toLocalTime();
    return at.date() == QDate::currentDate() ? at.toString(QStringLiteral("HH:mm"))
                                             : at.toString(QStringLiteral("d MMM"));
}
} // namespace

QWidget *makeHomeActorRow(const std::shared_ptr<ZelActor> &actor, SmartListType type)
{
    KitListRow::Options o;
    o.leading = new ZelAvatarText(actor->title(), 40);
    o.title = actor->title();
    o.subtitle = preview(*actor);
    o.value = when(*actor);
    const std::weak_ptr<ZelActor> weak = actor;
    const QString route =
        type == SmartListType::chats ? QStringLiteral("/chat") : QStringLiteral("/event");
    o.onTap = [weak, route] {
        if (auto held = weak.lock())
            ZelRouter::instance().push(route, held);
    };
    auto *row = new KitListRow(o);
    row->setObjectName(QStringLiteral("homeRow:") + actor->id);
    return row;
}

} // namespace zel
