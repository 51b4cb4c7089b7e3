/*
 * Builds the Windows version text by asking the given predicate about ever older versions until
 * one passes.
 */
#include "windows_version.h"

namespace zelvaro_sdk {

std::string windowsVersionText(const VersionAtLeast &atLeast)
{
    struct Check
    {
        unsigned major, minor, servicePack;
        const char *suffix;
    };
    // Newest first: 10.0 also passes the check for 6.2, so another order could name it "8".
    static constexpr Check checks[] = {
        {10, 0, 0, "10+"},
        {6, 2, 0, "8"},
        {6, 1, 0, "7"},
    };
    std::string text = "Windows ";
    for (const auto &c : checks) {
        if (atLeast(c.major, c.minor, c.servicePack)) {
            text += c.suffix;
            break;
        }
    }
    return text;
}

} // namespace zelvaro_sdk
