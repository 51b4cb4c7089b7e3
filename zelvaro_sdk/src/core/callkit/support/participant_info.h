#pragma once

#include "core/callkit/room/room_types.h"

#include <QString>

#include <optional>

namespace zel {

// The kind of device a call participant joined from. `phone` is a telephone
// participant that dialled in over SIP, `agent` an AI agent of the room.
enum class ParticipantDevice {
    iphone,
    ipad,
    androidPhone,
    androidTablet,
    mac,
    windows,
    linuxDesktop, // not "linux": a predefined macro where GNU extensions are on
    web,
    phone,
    agent,
    unknown,
};

// "iphone", "androidPhone", ... (for logs and tests).
QString participantDeviceName(ParticipantDevice device);

// What a participant's client says about itself through the attributes
// "zel.client", "zel.form", "zel.app" and "zel.region" (the ones this client
// writes for itself are ClientAttributes'), read back as values to show.
struct ParticipantInfo
{
    ParticipantDevice device = ParticipantDevice::unknown;
    // "zel.app" when present and not empty.
    std::optional<QString> appVersion;
    // "zel.region" when it is exactly two capital Latin letters.
    std::optional<QString> region;

    // SIP participants are phones and agents agents whatever their attributes
    // say; anyone else is the device of "zel.client" and "zel.form".
    static ParticipantInfo of(const RoomAttributes &attributes, ParticipantKind kind);
    // The operating-system word ("ios", "android", "macos", "windows", "linux",
    // "web") with the form word ("tablet" marks a tablet); exact, case-sensitive
    // words, anything else (or none) is unknown.
    static ParticipantDevice deviceOf(const std::optional<QString> &client,
                                      const std::optional<QString> &form);
    // The region's flag: the code upper-cased, each letter moved to its
    // regional indicator symbol ("DE" gives the two symbols of the German flag).
    static QString flagOf(const QString &region);

    bool operator==(const ParticipantInfo &) const = default;
};

} // namespace zel
