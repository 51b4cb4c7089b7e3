#pragma once

#include "core/pxu_json.h"

#include <stdexcept>

namespace pxu {

// The change merge stopped: the schema nests deeper than the walk allows.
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

    // Changes the schema in place. A change is never applied again inside a
    // value that the same change brought in, so a change that carries its own
    // "id" ends. Raises PxuMergeError when the schema nests deeper than
    // kMaxDepth (nothing merged) or the walk would pass it after a merge.
    static void applyChanges(Json &schema, const Json &changes);
};

} // namespace pxu
