#pragma once

#include "models/json_read.h"

#include <QString>

namespace zel {

// An invitation, or a request for access, on an object.
struct ZelInvite
{
    qint64 id = -1;
    qint64 userId = -1;
    qint64 saId = -1;
    QString type;
    QString userName;
    qint64 createdAt = 0; // seconds since the Unix epoch
    qint64 updatedAt = 0;
    bool view = false;
    bool modify = false;
    bool remove = false;
    bool sign = false;
    bool digitalSign = false;
    bool execute = false;
    QString objId;
    QString objType;

    static ZelInvite fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const ZelInvite &) const = default;
};

} // namespace zel
