#pragma once

#include "core/pxu_json.h"

#include <QList>

namespace pxu {

// One entry of a section's item list after row grouping.
struct PxuRowEntry
{
    // A single item (no row) or a horizontal row of items.
    bool row = false;
    // Indices into the item list, in order; an empty row has none.
    QList<int> items;
    // Per item of a row: true for a button, which keeps its natural width;
    // every other item shares the remaining width.
    QList<bool> natural;

    bool operator==(const PxuRowEntry &) const = default;
};

// Groups consecutive items with the same "row" (compared by text form, so 1
// and "1" are one row). Items of a run whose "visibility" is "hidden" are
// skipped; a run left with one item is that item alone, a run left with none
// is an empty row. Items without "row" stand alone.
QList<PxuRowEntry> groupRows(const Json &items);

} // namespace pxu
