#pragma once

#include "models/json_read.h"

#include <QString>

namespace zel {

// A short reference to an actor, as lists, links and pickers carry it.
struct ZelActorRef
{
    QString id;
    QString title;
    QString formTitle;
    Json data = Json::object();

    // Never fails: every key is read by its text form or leniently.
    static ZelActorRef fromJson(const Json &json);
    bool operator==(const ZelActorRef &) const = default;
};

} // namespace zel
