#pragma once

#include <functional>
#include <string>

namespace zelvaro_sdk {

// Asks whether the running system is at least (major, minor, service-pack major).
using VersionAtLeast = std::function<bool(unsigned major, unsigned minor, unsigned servicePack)>;

// "Windows " followed by the first generation whose check passes: "10+" for
// 10.0, "8" for 6.2, "7" for 6.1; nothing when none passes.
std::string windowsVersionText(const VersionAtLeast &atLeast);

#ifdef _WIN32
// The system's own comparison (VerifyVersionInfoW), as the manifest lets the process see it.
bool systemVersionAtLeast(unsigned major, unsigned minor, unsigned servicePack);
#endif

// The answer of "getPlatformVersion" on the system this runs on.
std::string platformVersionText();

} // namespace zelvaro_sdk
