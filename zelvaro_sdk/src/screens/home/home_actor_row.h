#pragma once

#include "models/smart_list_type.h"

#include <QWidget>

#include <memory>

namespace zel {

class ZelActor;

// The row of a home list for one actor; the whole row opens the actor.
QWidget *makeHomeActorRow(const std::shared_ptr<ZelActor> &actor, SmartListType type);

} // namespace zel
