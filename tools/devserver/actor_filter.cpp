/*
 * Decides whether one actor record satisfies a JSON filter. actorMatches walks the filter's
 * entries and requires all of them to hold, calling itself for the lists of "$or" and "$and" and
 * passing every other key to matchField. matchField looks the key up in the actor and either
 * compares it as a plain value or applies each operator in the condition. A false result alone
 * means "no match"; a filter that cannot be read is told apart only by the text in *error, so
 * callers pass an empty string in.
 */
#include "actor_filter.h"

namespace zeldev {

namespace {
// A member of "data" hides one of the same name on the actor itself. The result points into
// `actor`, so it lives no longer than that; null means neither place has the key.
const Json *fieldOf(const Json &actor, const std::string &key)
{
    if (actor.contains("data") && actor["data"].is_object() && actor["data"].contains(key))
        return &actor["data"][key];
    if (actor.contains(key))
        return &actor[key];
    return nullptr;
}

// A field equals a value when they are equal, or when the field is a list
// that holds the value (choices are lists of {"value": …} objects).
bool equalsValue(const Json *field, const Json &value)
{
    // A missing field equals null and nothing else, so {"x": null} also matches actors without
    // "x".
    if (!field)
        return value.is_null();
    if (*field == value)
        return true;
    if (field->is_array()) {
        for (const Json &item : *field) {
            if (item == value)
                return true;
            if (item.is_object() && item.contains("value") && item["value"] == value)
                return true;
        }
    }
    return false;
}

// An empty list holds nothing, so "$in" with [] matches no actor and "$nin" with [] matches each
// one.
bool inList(const Json *field, const Json &list)
{
    for (const Json &v : list) {
        if (equalsValue(field, v))
            return true;
    }
    return false;
}

bool matchField(const Json &actor, const std::string &key, const Json &cond, QString *error)
{
    const Json *field = fieldOf(actor, key);
    // The first key alone decides: {"$ne": 1} is a set of operators, while {"value": 1} or {} is a
    // value to compare with.
    const bool isOperator =
        cond.is_object() && !cond.empty() && cond.begin().key().starts_with('$');
    if (!isOperator)
        return equalsValue(field, cond);
    for (auto it = cond.begin(); it != cond.end(); ++it) {
        const std::string &op = it.key();
        const Json &arg = it.value();
        bool ok = false;
        if (op == "$in" || op == "$nin") {
            if (!arg.is_array()) {
                *error = QStringLiteral("%1 needs a list").arg(QString::fromStdString(op));
                return false;
            }
            // One test serves both: for "$nin" the right side is false, so the field passes when
            // inList is false too.
            ok = inList(field, arg) == (op == "$in");
        } else if (op == "$exists") {
            // A field that holds null counts as absent here.
            ok = (field != nullptr && !field->is_null()) == (arg == true);
        } else if (op == "$eq") {
            ok = equalsValue(field, arg);
        } else if (op == "$ne") {
            ok = !equalsValue(field, arg);
        } else {
            *error = QStringLiteral("unknown operator ") + QString::fromStdString(op);
            return false;
        }
        if (!ok)
            return false;
    }
    return true;
}
} // namespace

bool actorMatches(const Json &actor, const Json &filter, QString *error)
{
    if (!filter.is_object()) {
        *error = QStringLiteral("queryData must be an object");
        return false;
    }
    for (auto it = filter.begin(); it != filter.end(); ++it) {
        if (it.key() == "$or" || it.key() == "$and") {
            if (!it.value().is_array()) {
                *error = QStringLiteral("$or and $and need a list");
                return false;
            }
            const bool isOr = it.key() == "$or";
            bool any = false;
            bool all = true;
            for (const Json &sub : it.value()) {
                const bool m = actorMatches(actor, sub, error);
                // Stops at the first unreadable sub-filter, since its false would otherwise be
                // taken for a plain mismatch.
                if (!error->isEmpty())
                    return false;
                any = any || m;
                all = all && m;
            }
            // With an empty list `any` stays false and `all` stays true, so an empty "$or" fails
            // and an empty "$and" passes.
            if (isOr ? !any : !all)
                return false;
            continue;
        }
        if (!matchField(actor, it.key(), it.value(), error))
            return false;
    }
    return true;
}

} // namespace zeldev
