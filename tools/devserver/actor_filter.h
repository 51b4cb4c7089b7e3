#pragma once

#include "http_message.h"

namespace zeldev {

// The service's filter language over an actor: keys name fields of the
// actor's "data" (or of the actor itself); values are equal-to values or
// objects of the operators "$in", "$nin", "$exists", "$ne" and "$eq"; "$or"
// and "$and" combine lists of filters. Returns false for a filter it cannot
// read and sets *error.
bool actorMatches(const Json &actor, const Json &filter, QString *error);

} // namespace zeldev
