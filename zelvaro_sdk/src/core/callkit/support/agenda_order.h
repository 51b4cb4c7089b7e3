#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zel {

// A meeting's agenda as positions: user id -> position of the first agenda
// item that names the user (counted from 1). Immutable; copies are cheap.
class AgendaOrder
{
public:
    AgendaOrder() = default;

    // From an actor's data: "agenda" -> "list" -> items -> "users" -> "id"
    // (a number or a text). Missing or malformed parts give the empty order;
    // malformed entries are skipped one by one.
    static AgendaOrder fromActorData(const nlohmann::ordered_json *data);
    static AgendaOrder fromActorData(const std::optional<nlohmann::ordered_json> &data)
    {
        return fromActorData(data ? &*data : nullptr);
    }
    // From (user id, position) pairs in their order; a repeated id keeps its first position.
    static AgendaOrder fromPairs(const std::vector<std::pair<qint64, int>> &pairs);

    // The user id is the "userId" attribute when it parses as an integer, else
    // the identity's text before the first "#".
    std::optional<int> numberFor(const QString &identity,
                                 const std::optional<QString> &userIdAttribute) const;
    std::optional<int> numberForUserId(std::optional<qint64> userId) const;

    // A stable sort: items with a position first, by position; equal or
    // missing positions keep the input order.
    template <class T>
    static QList<T> sorted(const QList<T> &items,
                           const std::function<std::optional<int>(const T &)> &position)
    {
        std::vector<std::pair<std::optional<int>, qsizetype>> keyed;
        keyed.reserve(size_t(items.size()));
        for (qsizetype i = 0; i < items.size(); ++i)
            keyed.emplace_back(position(items.at(i)), i);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
            if (a.first == b.first)
                return false;
            if (!a.first)
                return false;
            if (!b.first)
                return true;
            return *a.first < *b.first;
        });
        QList<T> out;
        out.reserve(items.size());
        for (const auto &k : keyed)
            out.append(items.at(k.second));
        return out;
    }

    bool isEmpty() const { return !d || d->entries.empty(); }
    bool isNotEmpty() const { return !isEmpty(); }
    int size() const { return d ? int(d->entries.size()) : 0; }
    // (user id, position) in the order the agenda named them.
    std::vector<std::pair<qint64, int>> entries() const
    {
        return d ? d->entries : decltype(d->entries){};
    }

    // "AgendaOrder({12: 1, 15: 1, 20: 2})".
    QString toString() const;

    // Equal when the maps are equal, whatever the order of their entries.
    bool operator==(const AgendaOrder &other) const;
    bool operator!=(const AgendaOrder &other) const { return !(*this == other); }

private:
    struct Data
    {
        std::vector<std::pair<qint64, int>> entries;
        QHash<qint64, int> byId;
    };
    std::shared_ptr<const Data> d;
};

size_t qHash(const AgendaOrder &order, size_t seed = 0);

} // namespace zel
