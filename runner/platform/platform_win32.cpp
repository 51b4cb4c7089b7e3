// The Win32 side of the platform layer. It uses only the system's headers, so
// CI cross-compiles it with MinGW-w64 and checks it under Wine.

#include "platform.h"

#include <windows.h>

#include <dwmapi.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace platform {

namespace {

// The DWM attribute that switches a window's title bar to dark.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;

// Icon group 101 of the program's resources.
constexpr int kProgramIconResource = 101;

constexpr const wchar_t *kPersonalizeKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

} // namespace

bool AttachParentConsole()
{
    return ::AttachConsole(ATTACH_PARENT_PROCESS) != FALSE;
}

bool DebuggerAttached()
{
    return ::IsDebuggerPresent() != FALSE;
}

void OpenDebugConsole()
{
    if (!::AllocConsole())
        return;
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout))
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr))
        _dup2(_fileno(stdout), 2);
    // The engine writes through this process's own C run-time streams, so
    // re-synchronising the C++ streams with them is all that is left to do.
    std::ios::sync_with_stdio();
}

ComApartment::ComApartment()
{
    // S_FALSE (already initialised on this thread) still needs its release.
    m_initialized = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ComApartment::~ComApartment()
{
    if (m_initialized)
        ::CoUninitialize();
}

std::string WideToUtf8(const wchar_t *text)
{
    if (!text)
        return {};
    const int withTerminator = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1,
                                                     nullptr, 0, nullptr, nullptr);
    const int length = withTerminator - 1;
    if (withTerminator == 0 || length == 0)
        return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    const int converted =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(wcslen(text)),
                              out.data(), length, nullptr, nullptr);
    if (converted == 0)
        return {};
    return out;
}

std::vector<std::string> CommandLineArgsUtf8(const wchar_t *commandLine)
{
    std::vector<std::string> args;
    int count = 0;
    wchar_t **argv = ::CommandLineToArgvW(commandLine, &count);
    if (!argv)
        return args;
    for (int i = 1; i < count; ++i)
        args.push_back(WideToUtf8(argv[i]));
    ::LocalFree(argv);
    return args;
}

std::vector<std::string> CommandLineArgsUtf8()
{
    return CommandLineArgsUtf8(::GetCommandLineW());
}

unsigned MonitorDpiNearest(int x, int y)
{
    const HMONITOR monitor = ::MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST);
    // GetDpiForMonitor exists from Windows 8.1 on: looked up at run time so the
    // program still starts where it is missing.
    using GetDpiForMonitorFn = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
    if (HMODULE shcore = ::LoadLibraryW(L"shcore.dll")) {
        auto getDpi = reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void *>(::GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT dpiX = 0;
        UINT dpiY = 0;
        const bool ok =
            getDpi && monitor && SUCCEEDED(getDpi(monitor, 0 /* effective */, &dpiX, &dpiY));
        ::FreeLibrary(shcore);
        if (ok && dpiX > 0)
            return dpiX;
    }
    if (HDC screen = ::GetDC(nullptr)) {
        const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
        ::ReleaseDC(nullptr, screen);
        if (dpi > 0)
            return static_cast<unsigned>(dpi);
    }
    return kBaseDpi;
}

std::optional<std::uint32_t> ReadAppsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme",
                                          RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

void SetTitleBarTheme(NativeWindow window, TitleBarTheme theme)
{
    if (theme == TitleBarTheme::Unchanged)
        return;
    const BOOL dark = theme == TitleBarTheme::Dark ? TRUE : FALSE;
    ::DwmSetWindowAttribute(reinterpret_cast<HWND>(window), kDwmUseImmersiveDarkMode, &dark,
                            sizeof(dark));
}

void ApplyTitleBarTheme(NativeWindow window)
{
    SetTitleBarTheme(window, TitleBarThemeFromAppsUseLightTheme(ReadAppsUseLightTheme()));
}

void ApplyProgramIcon(NativeWindow window)
{
    const HWND hwnd = reinterpret_cast<HWND>(window);
    const HINSTANCE module = ::GetModuleHandleW(nullptr);
    const struct
    {
        WPARAM which;
        int width, height;
    } sizes[] = {
        {ICON_BIG, ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON)},
        {ICON_SMALL, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON)},
    };
    for (const auto &size : sizes) {
        // Shared icons belong to the module: never destroyed by us.
        HANDLE icon = ::LoadImageW(module, MAKEINTRESOURCEW(kProgramIconResource), IMAGE_ICON,
                                   size.width, size.height, LR_SHARED);
        if (icon && hwnd)
            ::SendMessageW(hwnd, WM_SETICON, size.which, reinterpret_cast<LPARAM>(icon));
    }
}

WindowNotice ClassifyNativeMessage(std::string_view eventType, const void *message)
{
    if (!message || eventType != "windows_generic_MSG")
        return WindowNotice::None;
    switch (static_cast<const MSG *>(message)->message) {
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        return WindowNotice::ThemeChanged;
    case WM_FONTCHANGE:
        return WindowNotice::FontsChanged;
    default:
        return WindowNotice::None;
    }
}

} // namespace platform
