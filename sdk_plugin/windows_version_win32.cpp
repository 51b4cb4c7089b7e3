/*
 * Answers "at least this version" through VerifyVersionInfoW and passes that comparison to
 * windowsVersionText to make the platform text.
 */
#include "windows_version.h"

#include <windows.h>

namespace zelvaro_sdk {

bool systemVersionAtLeast(unsigned major, unsigned minor, unsigned servicePack)
{
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    info.wServicePackMajor = static_cast<WORD>(servicePack);
    DWORDLONG mask = 0;
    // The fields are compared as one version, major first, so 10.0 passes a check for 6.2 although
    // its minor number is lower.
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                              mask) != FALSE;
}

std::string platformVersionText()
{
    return windowsVersionText(systemVersionAtLeast);
}

} // namespace zelvaro_sdk
