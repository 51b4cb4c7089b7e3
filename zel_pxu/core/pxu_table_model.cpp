/*
 * Turns the "head" and "body" of a table into rows of typed cells. The visible columns are
 * collected first; each body entry is then walked column by column, and matchOption finds the
 * option that fills the cell. Faults in the structure throw and end the whole read, while a bad
 * "extra" is kept as text in its own cell.
 */
#include "core/pxu_table_model.h"

namespace pxu {

namespace {
const Json kNull;

// Returns a reference into the map or to the fallback itself, so a fallback must outlive the
// result; callers pass kNull or a static text, not a temporary. A key present with null gives that
// null, not the fallback.
const Json &valueOr(const Json &map, const char *key, const Json &fallback)
{
    const Json *v = member(map, key);
    return v ? *v : fallback;
}

void requireMap(const Json &value, const char *key)
{
    if (!value.is_object())
        throw PxuTypeError(QStringLiteral("type '%1' is not a subtype of type "
                                          "'Map<String, dynamic>' of '%2' in table")
                               .arg(typeName(value), QLatin1String(key)));
}
} // namespace

const Json *PxuTableModel::matchOption(const Json &options, const Json &columnValue)
{
    // Options that are not maps are skipped, and one without a "value" compares as null. The
    // result points into options, so it is valid only while they are.
    for (const Json &o : options)
        if (o.is_object() && valueOr(o, "value", kNull) == columnValue)
            return &o;
    return nullptr;
}

PxuTableModel PxuTableModel::read(const Json &head, const Json &body)
{
    static const Json kEmptyText = "";
    PxuTableModel m;
    for (const Json &column : head)
        if (const Json *vis = member(column, "visibility"); vis && *vis == Json("visible"))
            m.columns.push_back(column);
    for (const Json &entry : body) {
        requireMap(entry, "body");
        const Json *options = member(entry, "options");
        if (!options || !options->is_array())
            throw PxuTypeError(QStringLiteral("type '%1' is not a subtype of type "
                                              "'List<dynamic>' of 'options' in table")
                                   .arg(typeName(options ? *options : kNull)));
        PxuTableRow row;
        row.value = valueOr(entry, "value", kEmptyText);
        row.clickable = readTrue(entry, "clickable");
        for (const Json &column : m.columns) {
            PxuTableCell cell;
            cell.column = valueOr(column, "value", kEmptyText);
            // An absent column value is looked up as null although cell.column holds "": such a
            // column matches an option with no "value", not one whose value is "".
            const Json *option = matchOption(*options, valueOr(column, "value", kNull));
            // "button" wins over "copy" when an option has both. A key present with null still
            // counts, and requireMap then throws.
            if (option && option->contains("button")) {
                const Json &button = (*option)["button"];
                requireMap(button, "button");
                cell.kind = PxuTableCell::Kind::button;
                cell.title = readTextForm(button, "title");
                // An "extra" that is no map fails this cell only (the view shows
                // the error panel there); read it late.
                if (const Json *extra = member(button, "extra"); extra && !extra->is_null()) {
                    if (extra->is_object())
                        cell.icon = readTextForm(*extra, "icon");
                    else
                        cell.error = QStringLiteral("type '%1' is not a subtype of type "
                                                    "'Map<String, dynamic>?' of 'extra' in table")
                                         .arg(typeName(*extra));
                }
                cell.enabled = valueOr(button, "visibility", kNull) != Json("disabled");
            } else if (option && option->contains("copy")) {
                const Json &copy = (*option)["copy"];
                requireMap(copy, "copy");
                cell.kind = PxuTableCell::Kind::copy;
                cell.title = readTextForm(copy, "title");
                cell.copyValue = readTextForm(copy, "value");
                // The reverse of a button's rule: a copy cell without "visibility" is hidden,
                // while a button without it stays enabled.
                cell.shown = valueOr(copy, "visibility", kNull) == Json("visible");
            } else if (option) {
                cell.title = readTextForm(*option, "title");
            }
            // Added even when no option matched, as an empty text cell, so cells[i] belongs to
            // columns[i].
            row.cells.push_back(std::move(cell));
        }
        m.rows.push_back(std::move(row));
    }
    return m;
}

} // namespace pxu
