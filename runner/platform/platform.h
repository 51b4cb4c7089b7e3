#pragma once

// What the runner needs of the operating system, behind one interface: a Win32
// implementation (platform_win32.cpp, real calls, cross-compiled and checked
// under Wine) and a Linux one (platform_linux.cpp). Nothing here depends on
// the UI toolkit's headers, so the Win32 side builds without it.

#include "title_bar_theme.h"
#include "window_geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The native handle of a top-level window (HWND on Windows, the X11 window id
// on Linux).
using NativeWindow = std::uintptr_t;

// --- console -------------------------------------------------------------

// Windows: attaches to the parent process's console. Linux: the standard
// streams are inherited; true when at least one of them is open.
bool AttachParentConsole();

// Windows: a debugger is attached to the process. Linux: the process status
// names a tracer.
bool DebuggerAttached();

// Opens a console of the process's own and points standard output and error
// at it (Linux: the controlling terminal). Changes nothing when that fails.
void OpenDebugConsole();

// The start-up order: attach to the parent's console, or open one when that
// fails and a debugger is present; otherwise go on without a console.
void SetUpConsole();

// --- COM -----------------------------------------------------------------

// A single-threaded COM apartment for the calling thread for the object's
// lifetime (nothing on Linux).
class ComApartment
{
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

    bool initialized() const { return m_initialized; }

private:
    bool m_initialized = false;
};

// --- arguments -----------------------------------------------------------

// The process's command-line arguments without the program name, each as
// UTF-8. An argument that cannot be converted strictly is the empty string,
// in its place.
std::vector<std::string> CommandLineArgsUtf8();

// --- window ---------------------------------------------------------------

// The DPI of the monitor nearest to a point (96 when none is known).
unsigned MonitorDpiNearest(int x, int y);

// Reads the user's theme synchronously where the system keeps it so (the
// Windows registry) and applies it to the title bar. Linux reads the desktop's
// preference asynchronously instead (DesktopColorScheme) and does nothing here.
void ApplyTitleBarTheme(NativeWindow window);

// Sets the title bar of a window dark or light; Unchanged does nothing.
// Windows: the DWM immersive-dark-mode attribute. Linux on X11: the window
// property "_GTK_THEME_VARIANT"; other window systems: nothing.
void SetTitleBarTheme(NativeWindow window, TitleBarTheme theme);

// Gives the window the program's icon, resource 101, at the system's big and
// small icon sizes (Windows; nothing on Linux).
void ApplyProgramIcon(NativeWindow window);

// What a native window message means to the main window.
enum class WindowNotice {
    None,
    ThemeChanged, // the DWM colourisation changed: read the apps theme again
    FontsChanged, // the system's font list changed
};

// Classifies a message the UI toolkit hands the window (its event type name
// and the native message). Only Windows messages carry notices.
WindowNotice ClassifyNativeMessage(std::string_view eventType, const void *message);

// --- helpers shared by the implementations and their tests --------------

// The tracer's process id from the text of /proc/<pid>/status; nothing when
// the field is missing or malformed.
std::optional<long> TracerPidFromStatus(std::string_view status);

// Splits the NUL-separated bytes of /proc/<pid>/cmdline, drops the program
// name and keeps each argument that is valid UTF-8 (others become empty).
std::vector<std::string> ArgumentsFromProcCmdline(std::string_view cmdline);

#ifdef _WIN32
// Converts one NUL-terminated UTF-16 string with the system's strict converter.
std::string WideToUtf8(const wchar_t *text);

// Splits a command line with the system's parser and converts every argument
// after the program name; an empty list when the parser fails.
std::vector<std::string> CommandLineArgsUtf8(const wchar_t *commandLine);

// "AppsUseLightTheme" of the current user, as a 32-bit number only.
std::optional<std::uint32_t> ReadAppsUseLightTheme();
#endif

} // namespace platform
