#pragma once

#include "engine/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace zel {

// One local media device as the media stack lists it. `kind` is one of the
// kind names below.
struct MediaDevice
{
    static constexpr const char *kAudioInput = "audioinput";
    static constexpr const char *kVideoInput = "videoinput";
    static constexpr const char *kAudioOutput = "audiooutput";

    QString deviceId;
    QString label;
    QString kind;

    static MediaDevice fromValue(const engine::Value &value);
    bool operator==(const MediaDevice &) const = default;
};

// The device whose identifier is "default", else the first, else none.
std::optional<MediaDevice> defaultMediaDevice(const QList<MediaDevice> &devices);

} // namespace zel
