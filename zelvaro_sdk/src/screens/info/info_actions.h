#pragma once

#include "core/callkit/call_options.h"
#include "models/zel_actor.h"

#include <QString>

#include <optional>

namespace zel {

// A "tel" or "mailto" address for another user's login text: the text is the
// path, encoded, so "?", "&" or "#" in it add no header, recipient or
// fragment. None for an empty text or one holding a control character.
std::optional<QString> contactAddress(const QString &scheme, const QString &value);

// The call an event's header starts: a meeting with microphone and camera off
// and no peer, or (isCall) a call with the microphone on to the actor's
// one-to-one partner or owner. A call whose peer would be the signed-in user
// starts in the actor's room with no peer.
CallOptions eventCallOptions(const ZelActor &actor, bool isCall,
                             std::optional<qint64> signedInUserId);

} // namespace zel
