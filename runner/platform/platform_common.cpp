/*
 * Decides at start-up whether a console is needed and parses text in the format of two Linux /proc
 * files. SetUpConsole calls three steps that each platform implements. On Linux, DebuggerAttached
 * uses TracerPidFromStatus and CommandLineArgsUtf8 uses ArgumentsFromProcCmdline; both parsers
 * work only on the text passed in.
 */
#include "platform.h"

#include "utf_conversion.h"

#include <charconv>

namespace platform {

void SetUpConsole()
{
    if (!AttachParentConsole() && DebuggerAttached())
        OpenDebugConsole();
}

std::optional<long> TracerPidFromStatus(std::string_view status)
{
    constexpr std::string_view key = "TracerPid:";
    std::size_t pos = 0;
    while (pos < status.size()) {
        std::size_t end = status.find('\n', pos);
        if (end == std::string_view::npos)
            end = status.size();
        std::string_view line = status.substr(pos, end - pos);
        if (line.substr(0, key.size()) == key) {
            line.remove_prefix(key.size());
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
            long pid = 0;
            const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), pid);
            // The number must fill the rest of the line: "0" gives 0, while "12x" or an empty rest
            // gives nothing.
            if (ec != std::errc() || ptr != line.data() + line.size() || pid < 0)
                return std::nullopt;
            return pid;
        }
        pos = end + 1;
    }
    return std::nullopt;
}

std::vector<std::string> ArgumentsFromProcCmdline(std::string_view cmdline)
{
    std::vector<std::string> args;
    std::size_t pos = 0;
    bool first = true;
    while (pos < cmdline.size()) {
        std::size_t end = cmdline.find('\0', pos);
        if (end == std::string_view::npos)
            end = cmdline.size();
        const std::string_view arg = cmdline.substr(pos, end - pos);
        if (!first)
            args.emplace_back(IsValidUtf8(arg) ? std::string(arg) : std::string());
        first = false;
        // Steps past the NUL, so "prog\0\0x\0" gives an empty argument and "x", and the final NUL
        // adds none.
        pos = end + 1;
    }
    return args;
}

} // namespace platform
