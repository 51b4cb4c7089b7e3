#pragma once

#include <QString>

namespace zel {

// Who asked for a microphone change; its name travels with every report.
enum class MicrophoneRequestOrigin {
    initial,  // the engine, at join time
    ui,       // buttons (the default)
    keyboard, // the mute keys
};

inline QString microphoneRequestOriginName(MicrophoneRequestOrigin origin)
{
    switch (origin) {
    case MicrophoneRequestOrigin::initial:
        return QStringLiteral("initial");
    case MicrophoneRequestOrigin::keyboard:
        return QStringLiteral("keyboard");
    case MicrophoneRequestOrigin::ui:
        break;
    }
    return QStringLiteral("ui");
}

} // namespace zel
