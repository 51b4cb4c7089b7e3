/*
 * Works out what a choice field starts with, shows and finds, as functions over an option list and
 * the chosen values. Nothing is stored here: the caller holds the selection and passes it in. A
 * selection is made of option values; titles serve for display, for search and as a second way to
 * match in selectStart.
 */
#include "core/pxu_choice_model.h"

namespace pxu {

QList<PxuOption> PxuChoiceModel::visibleOptions(const QList<PxuOption> &options)
{
    QList<PxuOption> out;
    for (const PxuOption &o : options)
        if (!o.hidden())
            out.append(o);
    return out;
}

// With the options a/Red and b/Blue, both "b" and "Blue" give "b": a matching title is turned into
// its value.
std::optional<QString> PxuChoiceModel::selectStart(const QList<PxuOption> &options,
                                                   const QString &value)
{
    for (const PxuOption &o : options)
        if (!o.hidden() && (o.value == value || o.title == value))
            return o.value;
    return std::nullopt;
}

QStringList PxuChoiceModel::multiSelectStart(const QList<PxuOption> &options,
                                             const QStringList &values)
{
    QStringList out;
    for (const QString &v : values) {
        // Skips a value already taken, so ["b", "x", "b"] gives ["b"] when b is visible and x is
        // no option.
        if (out.contains(v))
            continue;
        for (const PxuOption &o : options) {
            if (!o.hidden() && o.value == v) {
                out.append(v);
                break;
            }
        }
    }
    return out;
}

std::optional<QString> PxuChoiceModel::radioStart(const QList<PxuOption> &options,
                                                  const QString &value)
{
    for (const PxuOption &o : options)
        if (o.value == value)
            return o.value;
    return std::nullopt;
}

QString PxuChoiceModel::selectText(const QList<PxuOption> &options,
                                   const std::optional<QString> &value)
{
    if (!value)
        return {};
    for (const PxuOption &o : options)
        if (o.value == *value)
            return o.title;
    return {};
}

// Walks the options, not the values, so the text doesn't depend on the order of ticking. A value
// without an option adds nothing.
QString PxuChoiceModel::multiSelectText(const QList<PxuOption> &options, const QStringList &values)
{
    QStringList titles;
    for (const PxuOption &o : options)
        if (values.contains(o.value))
            titles.append(o.title);
    return titles.join(QStringLiteral(", "));
}

QList<PxuOption> PxuChoiceModel::search(const QList<PxuOption> &options, const QString &query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return options;
    QList<PxuOption> out;
    for (const PxuOption &o : options)
        if (o.title.toLower().contains(q))
            out.append(o);
    return out;
}

QStringList PxuChoiceModel::toggled(const QStringList &set, const QString &value)
{
    QStringList out = set;
    // removeAll also clears a value that stands in the set twice, so one call is enough to untick
    // it.
    if (out.contains(value))
        out.removeAll(value);
    else
        out.append(value);
    return out;
}

} // namespace pxu
