/*
 * Converts the navigation records to and from the query map of a location. Each fromMap reads its
 * keys through valueOr, and each toMap writes all fields of its record under the same keys, so a
 * key must be changed on both sides together. A missing text key falls back instead of failing;
 * only the number in NavUserInfoQ can be refused.
 */
#include "core/routing/nav_queries.h"

#include <stdexcept>

namespace zel {

namespace {
// The fallback stands in for a missing key only: a key that is present with an empty value gives
// the empty text.
QString valueOr(const QueryMap &query, const char *key, const QString &fallback = {})
{
    const auto it = query.constFind(QLatin1String(key));
    return it == query.cend() ? fallback : *it;
}
} // namespace

NavHomeQ NavHomeQ::fromMap(const QueryMap &query)
{
    // The optional is always filled here: a missing "tab" gives an empty text, not nullopt. As
    // toMap writes nullopt as an empty text too, the two cannot be told apart after a round trip.
    return NavHomeQ(valueOr(query, "tab"));
}

QueryMap NavHomeQ::toMap() const
{
    return {{QStringLiteral("tab"), tab.value_or(QString())}};
}

NavSearchQ NavSearchQ::fromMap(const QueryMap &query)
{
    // A query without "scope" gives "all", while "scope=" gives an empty scope.
    return NavSearchQ(valueOr(query, "scope", QStringLiteral("all")));
}

QueryMap NavSearchQ::toMap() const
{
    return {{QStringLiteral("scope"), scope}};
}

NavEventQ NavEventQ::fromMap(const QueryMap &query)
{
    return NavEventQ(valueOr(query, "tab"));
}

QueryMap NavEventQ::toMap() const
{
    return {{QStringLiteral("tab"), tab}};
}

NavMeetingQ NavMeetingQ::fromMap(const QueryMap &query)
{
    return NavMeetingQ(valueOr(query, "title"));
}

QueryMap NavMeetingQ::toMap() const
{
    return {{QStringLiteral("title"), title.value_or(QString())}};
}

NavAccActorId NavAccActorId::fromMap(const QueryMap &query)
{
    return NavAccActorId(valueOr(query, "accId"), valueOr(query, "actorId"));
}

QueryMap NavAccActorId::toMap() const
{
    return {{QStringLiteral("accId"), accId}, {QStringLiteral("actorId"), actorId}};
}

NavEventInfoQ NavEventInfoQ::fromMap(const QueryMap &query)
{
    return NavEventInfoQ(valueOr(query, "routeFrom"));
}

QueryMap NavEventInfoQ::toMap() const
{
    return {{QStringLiteral("routeFrom"), routeFrom}};
}

NavUserInfoQ NavUserInfoQ::fromMap(const QueryMap &query)
{
    bool ok = false;
    const QString text = valueOr(query, "userId");
    const qint64 userId = text.toLongLong(&ok, 10);
    // A missing or empty text, "12x" and a number beyond 64 bits all end here; "-5" passes.
    if (!ok)
        throw std::invalid_argument("NavUserInfoQ: \"userId\" is not a decimal integer");
    return NavUserInfoQ(valueOr(query, "routeFrom"), userId);
}

QueryMap NavUserInfoQ::toMap() const
{
    return {{QStringLiteral("routeFrom"), routeFrom.value_or(QString())},
            {QStringLiteral("userId"), QString::number(userId)}};
}

NavSettingsAccDeleteConfQ NavSettingsAccDeleteConfQ::fromMap(const QueryMap &query)
{
    return NavSettingsAccDeleteConfQ(valueOr(query, "confirmToken"));
}

QueryMap NavSettingsAccDeleteConfQ::toMap() const
{
    return {{QStringLiteral("confirmToken"), confirmToken}};
}

NavAppPxu NavAppPxu::fromMap(const QueryMap &query)
{
    // The braces fill the fields in the order they are declared. All four are texts, so a swapped
    // pair would still compile.
    return NavAppPxu{valueOr(query, "scriptAccId"), valueOr(query, "scriptActorId"),
                     valueOr(query, "accId"), valueOr(query, "actorId")};
}

} // namespace zel
