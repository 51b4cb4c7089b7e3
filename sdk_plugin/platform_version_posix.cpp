#include "windows_version.h"

#include <sys/utsname.h>

namespace zelvaro_sdk {

// Off Windows the answer names the kernel: "Linux " and its release.
std::string platformVersionText()
{
    utsname name{};
    if (uname(&name) != 0)
        return "Linux ";
    return std::string(name.sysname) + " " + name.release;
}

} // namespace zelvaro_sdk
