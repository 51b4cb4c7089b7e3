#pragma once

// The test device set as the device list shows it: two of each kind, the
// first of each kind being the system default. The component opens any
// test identifier (call_session.h); these are the ones listed for choosing.
// Selected only by configuration in tests; never offered to users.

#include <array>

namespace zel::media {

struct TestDevice
{
    const char *kind; // "audioinput", "videoinput", "audiooutput"
    const char *id;
    const char *label;
};

inline constexpr std::array<TestDevice, 6> kTestDevices = {{
    {"audioinput", "tone:440", "Test microphone 440 Hz"},
    {"audioinput", "tone:660", "Test microphone 660 Hz"},
    {"videoinput", "colour:#ff0000", "Test camera red"},
    {"videoinput", "colour:#0000ff", "Test camera blue"},
    {"audiooutput", "record:1", "Test output 1"},
    {"audiooutput", "record:2", "Test output 2"},
}};

// What a shared screen or window shows with the test devices, whatever the
// picker offered for it (a test picture identifier shows itself instead).
inline constexpr const char *kTestScreen = "colour:#00ff00";

// The test output that records when none is chosen.
inline constexpr const char *kDefaultTestOutput = "record:1";

} // namespace zel::media
