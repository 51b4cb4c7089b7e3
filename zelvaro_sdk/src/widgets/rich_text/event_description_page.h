#pragma once

#include "models/zel_actor.h"

#include <QString>

#include <memory>

class QWidget;

namespace zel {

// The "/event" page until the event screen exists: the route's placeholder
// with the actor's description rendered below it, so links in descriptions
// can be followed in the running client.
QWidget *buildEventDescriptionPage(const QString &detail, std::shared_ptr<ZelActor> actor);

} // namespace zel
