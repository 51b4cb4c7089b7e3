#pragma once

#include "core/callkit/room/room_types.h"

#include <QString>

#include <optional>

namespace zel {

// The participant attributes this client writes for itself in a call: its
// operating system, its form, its version and its region.
class ClientAttributes
{
public:
    // "zel.client", "zel.form", "zel.app" (left out when the version is empty)
    // and "zel.region" (left out when regionOf gives none).
    static RoomAttributes build(const QString &appVersion, const QString &territoryCode);
    // The operating-system word of this build.
    static QString clientOf();
    // The locale's territory code with the legacy codes mapped to today's
    // ("DD" -> "DE", ...); none unless the result is two capital letters.
    static std::optional<QString> regionOf(const QString &territoryCode);
    // The territory code of the system locale; empty when it names none.
    static QString systemTerritory();
};

} // namespace zel
