#pragma once

#include "widgets/linkifiers/zel_linkifiers.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace zel {

// Opens a link tapped in rendered rich text: "zel-user:" and a user id shows
// the user's information (through the session's actor commands; an id that
// is no integer does nothing), "zel-actor:" and an actor id opens the actor
// under the loader (route "/event", source "details"), anything else goes to
// the app links: known deep links open inside, the rest through the safe URL
// opener. Never throws.
QCoro::Task<> openRichTextLink(QString url);

// Opens a linkified element: a user mention shows the user under the loader,
// an event or actor reference opens it (source "link"), every other link goes
// to the app links. Never throws.
QCoro::Task<> openLinkifiedElement(LinkElement element);

} // namespace zel
