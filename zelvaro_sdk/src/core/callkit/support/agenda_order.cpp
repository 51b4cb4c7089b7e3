/*
 * Gives users a speaking number taken from the agenda list in the actor data. The JSON is
 * flattened into pairs of user id and list position, and these become shared data holding a lookup
 * table and the entries in the order they were found. Lookups, text, equality and hash all work on
 * that data, and an order without entries holds no data at all.
 */
#include "core/callkit/support/agenda_order.h"

#include <QStringList>

namespace zel {

namespace {

using Json = nlohmann::ordered_json;

// The id as text, parsed as an integer: a whole number or a text of one.
std::optional<qint64> parseId(const Json &id)
{
    if (id.is_number_integer())
        return id.get<qint64>();
    if (id.is_number_unsigned()) {
        const auto v = id.get<quint64>();
        if (v > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(v);
    }
    if (id.is_string()) {
        bool ok = false;
        const qint64 v = QString::fromStdString(id.get<std::string>()).toLongLong(&ok);
        if (ok)
            return v;
    }
    // A fraction, a flag or anything else does not name a user.
    return std::nullopt;
}

std::optional<qint64> parseText(const QString &text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

} // namespace

AgendaOrder AgendaOrder::fromActorData(const Json *data)
{
    // Missing or misshapen data at any of these levels gives an empty order, not an error.
    if (!data || !data->is_object())
        return {};
    const auto agenda = data->find("agenda");
    if (agenda == data->end() || !agenda->is_object())
        return {};
    const auto list = agenda->find("list");
    if (list == agenda->end() || !list->is_array())
        return {};
    std::vector<std::pair<qint64, int>> pairs;
    int index = 0;
    for (const Json &item : *list) {
        // Counted before the item is checked, so positions start at 1 and a malformed item still
        // uses up its number. If the second of three items is not an object, the third keeps
        // position 3.
        ++index;
        if (!item.is_object())
            continue;
        const auto users = item.find("users");
        if (users == item.end() || !users->is_array())
            continue;
        for (const Json &user : *users) {
            if (!user.is_object())
                continue;
            const auto id = user.find("id");
            if (id == user.end())
                continue;
            if (const auto parsed = parseId(*id))
                pairs.emplace_back(*parsed, index);
        }
    }
    return fromPairs(pairs);
}

AgendaOrder AgendaOrder::fromPairs(const std::vector<std::pair<qint64, int>> &pairs)
{
    auto data = std::make_shared<Data>();
    for (const auto &[id, position] : pairs) {
        // The first position wins for a user listed several times: the pairs (7, 1), (7, 2), (9,
        // 2) leave 7 at 1 and 9 at 2.
        if (data->byId.contains(id))
            continue;
        data->byId.insert(id, position);
        data->entries.emplace_back(id, position);
    }
    AgendaOrder order;
    // Data without entries is dropped, so a null d is the one form of an empty order built here.
    if (!data->entries.empty())
        order.d = std::move(data);
    return order;
}

std::optional<int> AgendaOrder::numberFor(const QString &identity,
                                          const std::optional<QString> &userIdAttribute) const
{
    // The attribute has precedence. If it is missing or not a whole number, the part of the
    // identity before the first '#' is tried, so "42#abc" looks up user 42.
    std::optional<qint64> userId = parseText(userIdAttribute.value_or(QString()));
    if (!userId)
        userId = parseText(identity.section(u'#', 0, 0));
    return numberForUserId(userId);
}

std::optional<int> AgendaOrder::numberForUserId(std::optional<qint64> userId) const
{
    if (!userId || !d)
        return std::nullopt;
    const auto it = d->byId.constFind(*userId);
    if (it == d->byId.cend())
        return std::nullopt;
    return *it;
}

QString AgendaOrder::toString() const
{
    QStringList parts;
    if (d) {
        // Entries appear in the order they were found, for example "AgendaOrder({7: 1, 9: 2})".
        for (const auto &[id, position] : d->entries)
            parts << QString::number(id) + QLatin1String(": ") + QString::number(position);
    }
    return QLatin1String("AgendaOrder({") + parts.join(QLatin1String(", ")) + QLatin1String("})");
}

bool AgendaOrder::operator==(const AgendaOrder &other) const
{
    if (d == other.d)
        return true;
    // Settles the cases with an empty side before the data of both is dereferenced below.
    if (isEmpty() || other.isEmpty())
        return isEmpty() && other.isEmpty();
    // Compares the lookup tables only, so the same users with the same positions are equal even if
    // their entries were found in another order.
    return d->byId == other.d->byId;
}

size_t qHash(const AgendaOrder &order, size_t seed)
{
    // Independent of the order of the entries, as equality is.
    size_t h = 0;
    // Addition gives the same sum in any order, and unsigned overflow just wraps. Replacing it
    // with a chained hash would let equal orders hash differently and break lookups in a QHash or
    // QSet.
    for (const auto &[id, position] : order.entries())
        h += ::qHash(id, 0) * 31 + size_t(position);
    return ::qHash(h, seed);
}

} // namespace zel
