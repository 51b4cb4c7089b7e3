/*
 * Groups a section's items into single entries and horizontal rows in one forward pass. Entries
 * hold indices into the original list, so that list must stay unchanged while they are used.
 */
#include "core/pxu_rows.h"

namespace pxu {

namespace {
const Json *rowOf(const Json &item)
{
    const Json *r = member(item, "row");
    return r && !r->is_null() ? r : nullptr;
}

bool isHidden(const Json &item)
{
    const Json *v = member(item, "visibility");
    return v && v->is_string() && v->get_ref<const std::string &>() == "hidden";
}

bool isButton(const Json &item)
{
    const Json *c = member(item, "class");
    return c && c->is_string() && c->get_ref<const std::string &>() == "button";
}
} // namespace

QList<PxuRowEntry> groupRows(const Json &items)
{
    QList<PxuRowEntry> out;
    if (!items.is_array())
        return out;
    const int n = int(items.size());
    int i = 0;
    while (i < n) {
        const Json &item = items[size_t(i)];
        const Json *row = rowOf(item);
        if (!row) {
            // Visibility is not looked at here: a hidden item without a row still gets its entry.
            out.append(PxuRowEntry{false, {i}, {}});
            ++i;
            continue;
        }
        const QString name = textForm(*row);
        QList<int> run;
        int j = i;
        // Hidden items are left out of run but do not end it. Rows 1, "1" (hidden), 1, 2 give the
        // row {0, 2}, then item 3 alone.
        for (; j < n; ++j) {
            const Json *r = rowOf(items[size_t(j)]);
            if (!r || textForm(*r) != name)
                break;
            if (!isHidden(items[size_t(j)]))
                run.append(j);
        }
        if (run.size() == 1) {
            out.append(PxuRowEntry{false, run, {}});
        } else {
            PxuRowEntry entry{true, run, {}};
            for (int k : run)
                entry.natural.append(isButton(items[size_t(k)]));
            out.append(entry);
        }
        // The item at i always matches its own name, so j is at least i + 1 and the loop advances.
        i = j;
    }
    return out;
}

} // namespace pxu
