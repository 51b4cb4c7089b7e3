#pragma once

#include "core/pxu_json.h"

#include <stdexcept>

namespace pxu {

// The change merge stopped: the schema nests deeper than the walk allows, or
// the changes keep bringing in nodes past the walk's budget.
class PxuMergeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Merges server changes into a page schema in place. Every change names by
// "id" (a text) the nodes it applies to; its other keys are deep-merged into
// each such node wherever it is in the tree.
class ViewUpdater
{
public:
    // The deepest level of maps and lists the walk enters.
    static constexpr int kMaxDepth = 256;
    // The walk visits at most kNodeFloor + kNodeFactor nodes per node of the
    // schema and the change list together. Changes may legitimately copy a
    // value into many nodes, but one that brings in nodes for the next, each
    // with a fan-out, grows the tree exponentially: past the budget it stops.
    static constexpr long kNodeFloor = 100000;
    static constexpr long kNodeFactor = 8;
    // The same budget again counts the members merged and the nodes copied
    // in, and one answer carries at most kMaxChanges changes.
    static constexpr int kMaxChanges = 10000;

    // Changes the schema in place. A change is never applied again inside a
    // value that the same change brought in, so a change that carries its own
    // "id" ends. Raises PxuMergeError when the schema nests deeper than
    // kMaxDepth (nothing merged) or the walk would pass it after a merge, when
    // the list holds more than kMaxChanges changes (nothing merged), and
    // when the walk or the copying passes its budget (the schema is then partly merged:
    // the caller shows the error panel in place of the page).
    static void applyChanges(Json &schema, const Json &changes);
};

} // namespace pxu
