// Checks of the Win32 platform layer against the real system calls, as Wine
// implements them. Cross-compiled with MinGW-w64; run by ctest under Wine.
//
//   platform_checks.exe                 the in-process tables and the resources
//   platform_checks.exe args ...        the process's own command line
//   platform_checks.exe theme <name>    the title-bar theme read from the registry
//   platform_checks.exe dpi x y w h     the DPI-scaled main-window rectangle
//   platform_checks.exe version <text>  the SDK plug-in's version answer
//
// Exit code 0 when every check passes, 1 otherwise; failures are printed.

#include "platform/platform.h"
#include "platform/utf_conversion.h"
#include "windows_version.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Shared by all checks and never reset; each mode turns it into its exit code at the end.
int g_failures = 0;

// Records a failure and carries on, so one run reports them all. Because it does not stop the
// caller, code that uses a checked handle or size needs its own if.
void check(bool ok, const std::string &what)
{
    if (!ok) {
        ++g_failures;
        std::printf("FAIL: %s\n", what.c_str());
    }
}

// Makes bytes readable in failure messages whatever the console's encoding: "\xC3\xBC" becomes "C3
// BC " with a trailing blank. The loop variable is unsigned because a negative char would be
// widened and print as FFFFFFC3. The buffer holds two digits, the blank and the terminator.
std::string hex(const std::string &bytes)
{
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof(buf), "%02X ", c);
        out += buf;
    }
    return out.empty() ? "(empty)" : out;
}

// Braces mark where each argument starts and ends, so an empty one stays visible: "one" and ""
// print as [{6F 6E 65 }{(empty)}].
std::string show(const std::vector<std::string> &list)
{
    std::string out = "[";
    for (const auto &s : list)
        out += "{" + hex(s) + "}";
    return out + "]";
}

// Runs each row through both overloads of WideToUtf8, the one for wchar_t and the one for
// char16_t, and holds them to the same answer. Malformed UTF-16 must give an empty string from
// both, not a replacement character.
void checkConverter()
{
    struct Row
    {
        const char *name;
        std::u16string input;
        std::string expected;
    };
    const Row rows[] = {
        {"empty", u"", ""},
        {"ascii", u"abc", "abc"},
        {"two-byte", u"\u00fc", "\xC3\xBC"},
        {"three-byte", u"\u20ac", "\xE2\x82\xAC"},
        {"outside the BMP", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"unpaired high surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b", ""},
        {"unpaired low surrogate", std::u16string(1, char16_t(0xDC00)), ""},
        {"high surrogate at the end", std::u16string(u"a") + char16_t(0xD83D), ""},
        {"pair in the wrong order", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, ""},
    };
    for (const auto &row : rows) {
        // Copies unit by unit, which keeps surrogates as they are because wchar_t has 16 bits on
        // Windows.
        const std::wstring wide(row.input.begin(), row.input.end());
        const std::string system = platform::WideToUtf8(wide.c_str());
        const std::string portable = platform::WideToUtf8(row.input.c_str());
        check(system == row.expected,
              std::string("system converter, ") + row.name + ": " + hex(system));
        check(portable == row.expected,
              std::string("portable converter, ") + row.name + ": " + hex(portable));
    }
    // The cast selects the wchar_t overload; a bare nullptr would fit both pointer types and be
    // ambiguous.
    check(platform::WideToUtf8(static_cast<const wchar_t *>(nullptr)).empty(),
          "null input gives the empty string");
}

// Covers the Windows quoting rules, which matter here because the system hands over one string and
// not a list. The program name is dropped from the result, even when it is quoted and contains
// blanks.
void checkCommandLineSplitting()
{
    struct Row
    {
        const char *name;
        std::wstring commandLine;
        std::vector<std::string> expected;
    };
    // Backslashes are special only in front of a quote. In the row with odd backslashes, \" gives
    // a plain quote, then x, then \\\" gives one backslash and a plain quote, then y. In the row
    // with even ones, \\" gives one backslash and the quote closes the argument, so d is separate.
    const Row rows[] = {
        {"quoted blank", L"zelvaro.exe one \"two words\"", {"one", "two words"}},
        {"program name with blanks", L"\"C:\\Program Files\\zelvaro.exe\" x", {"x"}},
        {"no arguments", L"zelvaro.exe", {}},
        {"empty quoted argument", L"zelvaro.exe \"\"", {""}},
        {"backslashes before no quote stay",
         L"zelvaro.exe a\\\\b C:\\dir\\",
         {"a\\\\b", "C:\\dir\\"}},
        {"even backslashes before a quote halve", L"zelvaro.exe \"c\\\\\" d", {"c\\", "d"}},
        {"odd backslashes escape the quote", L"zelvaro.exe \\\"x\\\\\\\"y", {"\"x\\\"y"}},
        {"outside the BMP",
         std::wstring(L"zelvaro.exe ") + wchar_t(0xD83D) + wchar_t(0xDE00) + L" \"a " +
             wchar_t(0xD83D) + wchar_t(0xDE00) + L"\"",
         {"\xF0\x9F\x98\x80", "a \xF0\x9F\x98\x80"}},
        {"invalid UTF-16 keeps its place",
         std::wstring(L"zelvaro.exe a ") + wchar_t(0xD800) + L" b",
         {"a", "", "b"}},
    };
    for (const auto &row : rows) {
        // Passing the text explicitly allows rows no shell would deliver, such as an unpaired
        // surrogate; that argument becomes empty and "b" keeps index 2.
        const auto args = platform::CommandLineArgsUtf8(row.commandLine.c_str());
        check(args == row.expected, std::string("command line, ") + row.name + ": " + show(args) +
                                        " expected " + show(row.expected));
    }
}

void checkDpiArithmetic()
{
    struct Row
    {
        platform::WindowRect logical;
        unsigned dpi;
        platform::WindowRect expected;
    };
    // The fraction is cut off toward zero: at 168 the factor is 1.75, so 10 gives 17.5 and then
    // 17. At 120, -10 gives -12.5 and then -12, where rounding down would give -13.
    const Row rows[] = {
        {{10, 10, 1280, 720}, 96, {10, 10, 1280, 720}},
        {{10, 10, 1280, 720}, 144, {15, 15, 1920, 1080}},
        {{10, 10, 1280, 720}, 120, {12, 12, 1600, 900}},
        {{10, 10, 1280, 720}, 168, {17, 17, 2240, 1260}},
        {{-3, -10, 1, 1}, 120, {-3, -12, 1, 1}},
    };
    for (const auto &row : rows) {
        const auto r = platform::ScaleForDpi(row.logical, row.dpi);
        check(r == row.expected, "DPI arithmetic at " + std::to_string(row.dpi) + ": " +
                                     std::to_string(r.x) + "," + std::to_string(r.y) + " " +
                                     std::to_string(r.width) + "x" + std::to_string(r.height));
    }
}

// Reuses one MSG and changes only its message number, so the order of the assignments matters to
// the checks between them.
void checkMessages()
{
    MSG msg{};
    msg.message = WM_DWMCOLORIZATIONCOLORCHANGED;
    check(platform::ClassifyNativeMessage("windows_generic_MSG", &msg) ==
              platform::WindowNotice::ThemeChanged,
          "colourisation change re-reads the theme");
    msg.message = WM_FONTCHANGE;
    check(platform::ClassifyNativeMessage("windows_generic_MSG", &msg) ==
              platform::WindowNotice::FontsChanged,
          "font change reloads the fonts");
    // The message is still WM_FONTCHANGE, which was accepted just above, so only the event type
    // can cause the None.
    check(platform::ClassifyNativeMessage("windows_dispatcher_MSG", &msg) ==
              platform::WindowNotice::None,
          "another event type is not a window message");
    msg.message = WM_SIZE;
    check(platform::ClassifyNativeMessage("windows_generic_MSG", &msg) ==
              platform::WindowNotice::None,
          "other messages carry no notice");
    check(platform::ClassifyNativeMessage("windows_generic_MSG", nullptr) ==
              platform::WindowNotice::None,
          "no message carries no notice");
}

// Finds out the apartment's kind indirectly, by asking for the other kind and looking at the
// refusal. It relies on the thread not having initialised COM before; otherwise the final S_OK
// could not come.
void checkComApartment()
{
    {
        platform::ComApartment com;
        check(com.initialized(), "COM apartment initialised");
        // A single-threaded apartment refuses to become multi-threaded.
        const HRESULT again = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        check(again == RPC_E_CHANGED_MODE, "the apartment is single-threaded");
        // A refused call must not be balanced by CoUninitialize, as that would release the
        // apartment object's own initialisation; only a successful one is.
        if (SUCCEEDED(again))
            ::CoUninitialize();
    }
    // Released: the thread may now join the multi-threaded apartment.
    const HRESULT after = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // S_OK means the thread was not initialised any more. An apartment left behind would give
    // RPC_E_CHANGED_MODE instead.
    check(after == S_OK, "COM released with the apartment object");
    if (SUCCEEDED(after))
        ::CoUninitialize();
}

// A null module handle stands for the running executable. The buffer starts zeroed, so a failed
// call gives an empty path.
std::wstring ownPath()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// Reads one named text from a version block. The texts are filed under a language and code page,
// so that pair is looked up first and the first entry is used. Failures come back as a text in
// parentheses, which equals no expected value and so appears in the caller's failure message.
std::wstring versionString(const std::vector<char> &block, const wchar_t *name)
{
    struct Translation
    {
        WORD language, codePage;
    } *translation = nullptr;
    UINT size = 0;
    // The size test keeps the code from reading a pair out of an entry too short to hold one.
    if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                          reinterpret_cast<void **>(&translation), &size) ||
        size < sizeof(Translation))
        return L"(no translation)";
    wchar_t key[128];
    // Both numbers are written as four hexadecimal digits without a gap: 0x0409 and 0x04B0 with
    // FileVersion would give \StringFileInfo\040904b0\FileVersion.
    std::swprintf(key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
                  translation->codePage, name);
    wchar_t *value = nullptr;
    if (!::VerQueryValueW(block.data(), key, reinterpret_cast<void **>(&value), &size))
        return L"(missing)";
    // The pointer leads into block; returning a wstring copies the text, so the result does not
    // depend on how long the block lives.
    return value;
}

// Examines the resources linked into this executable itself, so the checks hold only if it is
// built with the resources they describe. Each part is opened only after its lookup succeeded, as
// check does not stop on failure.
void checkResources()
{
    const std::wstring path = ownPath();
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &handle);
    check(size > 0, "version block present");
    if (size > 0) {
        std::vector<char> block(size);
        check(::GetFileVersionInfoW(path.c_str(), 0, size, block.data()) != FALSE,
              "version block readable");
        VS_FIXEDFILEINFO *fixed = nullptr;
        UINT fixedSize = 0;
        // The root path "\" returns the fixed numeric part, which needs no language, unlike the
        // strings read further down.
        if (::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &fixedSize) &&
            fixed) {
            // MAKELONG takes the low word first. (0, 1) is major 1 and minor 0, and (77, 67) is
            // 0x0043004D, so the four parts read 1.0.67.77.
            check(fixed->dwFileVersionMS == MAKELONG(0, 1) &&
                      fixed->dwFileVersionLS == MAKELONG(77, 67),
                  "file version 1.0.67.77");
            check(fixed->dwProductVersionMS == MAKELONG(0, 1) &&
                      fixed->dwProductVersionLS == MAKELONG(77, 67),
                  "product version 1.0.67.77");
        } else {
            check(false, "fixed version part present");
        }
        const struct
        {
            const wchar_t *name;
            const wchar_t *expected;
        } strings[] = {
            {L"FileVersion", L"1.0.67+77"},   {L"ProductVersion", L"1.0.67+77"},
            {L"FileDescription", L"zelvaro"}, {L"InternalName", L"zelvaro"},
            {L"ProductName", L"zelvaro"},     {L"OriginalFilename", L"zelvaro.exe"},
        };
        // The texts write the last part after a plus sign, "1.0.67+77", while the numeric fields
        // hold it as a fourth number; a version change has to touch both tables.
        for (const auto &s : strings) {
            const std::wstring value = versionString(block, s.name);
            check(value == s.expected, "version string " + platform::WideToUtf8(s.name) + " = " +
                                           platform::WideToUtf8(value.c_str()));
        }
    }

    // Icon group 101 with its eight images.
    HRSRC icon = ::FindResourceW(nullptr, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14));
    check(icon != nullptr, "icon group 101 present");
    if (icon) {
        // The group starts with three 16-bit words: a reserved one, the type, where 1 means icon,
        // and the number of images. The memory belongs to the loaded module and is not freed here.
        const auto *dir = static_cast<const WORD *>(::LockResource(::LoadResource(nullptr, icon)));
        check(dir && dir[1] == 1 && dir[2] == 8, "icon group 101 holds eight images");
    }
    check(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101)) != nullptr,
          "icon 101 loads as the window icon");

    // The manifest: run as the invoker, per-monitor DPI v2, Windows 10.
    HRSRC manifest = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    check(manifest != nullptr, "manifest present");
    if (manifest) {
        const auto *text =
            static_cast<const char *>(::LockResource(::LoadResource(nullptr, manifest)));
        // The resource is not promised to end in a NUL, so its length comes from SizeofResource.
        const std::string xml(text, ::SizeofResource(nullptr, manifest));
        // A plain text search, not an XML parse: other spacing or attribute order in the manifest
        // would fail it even with the same meaning.
        check(xml.find("level=\"asInvoker\" uiAccess=\"false\"") != std::string::npos,
              "manifest runs as the invoker without UI access");
        // The angle brackets require the value to fill its element alone; a list such as
        // "PerMonitorV2, PerMonitor" would not match.
        check(xml.find(">PerMonitorV2<") != std::string::npos, "manifest asks for PerMonitorV2");
        check(xml.find("supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"") !=
                  std::string::npos,
              "manifest declares Windows 10");
    }
}

int runChecks()
{
    checkConverter();
    checkCommandLineSplitting();
    checkDpiArithmetic();
    checkMessages();
    checkComApartment();
    checkResources();
    check(!platform::DebuggerAttached(), "no debugger attached");
    // With no window, the appliers must not fail whatever the system holds.
    platform::ApplyTitleBarTheme(0);
    platform::ApplyProgramIcon(0);
    // rfind starting at position 0 can match only at the very beginning, which makes this a prefix
    // test. The exact text depends on the system and is left to the version mode.
    check(zelvaro_sdk::platformVersionText().rfind("Windows ", 0) == 0,
          "version answer starts with \"Windows \"");
    return g_failures == 0 ? 0 : 1;
}

// The arguments ctest passes, as the Linux command line holds them.
int runArgs()
{
    // The list starts with the mode word because only the program name is dropped. It ends with an
    // empty argument, which must not be lost at the end of the line.
    const std::vector<std::string> expected = {
        "args", "one", "two words", "back\\slash\\", "say \"hi\"", "\xF0\x9F\x98\x80 \xC3\xBC", "",
    };
    const auto args = platform::CommandLineArgsUtf8();
    check(args == expected, "process arguments: " + show(args) + " expected " + show(expected));
    return g_failures == 0 ? 0 : 1;
}

// Follows the whole path from the stored value to the theme's name. The caller has to set up the
// registry beforehand; a value that cannot be read is a valid case too and has its own name to
// expect.
int runTheme(const char *expected)
{
    const auto value = platform::ReadAppsUseLightTheme();
    const char *theme =
        platform::TitleBarThemeName(platform::TitleBarThemeFromAppsUseLightTheme(value));
    // strcmp compares the letters; == would compare two pointers.
    check(std::strcmp(theme, expected) == 0,
          std::string("title-bar theme ") + theme + ", expected " + expected);
    platform::ApplyTitleBarTheme(0);
    return g_failures == 0 ? 0 : 1;
}

int runDpi(int argc, char **argv)
{
    // Six entries are the program, the mode and four numbers. Too few return 2, which sets wrong
    // usage apart from a failed check.
    if (argc < 6) {
        std::printf("usage: dpi x y width height\n");
        return 2;
    }
    const platform::WindowRect expected = {std::atoi(argv[2]), std::atoi(argv[3]),
                                           std::atoi(argv[4]), std::atoi(argv[5])};
    // Asks for the monitor at the same point where the unscaled window begins. At 144 DPI the
    // expected arguments would be 15 15 1920 1080.
    const unsigned dpi = platform::MonitorDpiNearest(10, 10);
    const auto r = platform::ScaleForDpi({10, 10, 1280, 720}, dpi);
    check(r == expected, "main window at " + std::to_string(dpi) + " DPI: " + std::to_string(r.x) +
                             "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
                             std::to_string(r.height));
    return g_failures == 0 ? 0 : 1;
}

// Compares the full text, so it suits only a run where the caller knows which version the system
// reports.
int runVersion(const char *expected)
{
    const std::string text = zelvaro_sdk::platformVersionText();
    check(text == expected, "version answer \"" + text + "\", expected \"" + expected + "\"");
    return g_failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    // Stays 2 when no branch runs a mode: for an unknown word, and also for theme or version
    // without its value. The dpi mode counts its own arguments.
    int code = 2;
    if (mode.empty())
        code = runChecks();
    else if (mode == "args")
        code = runArgs();
    else if (mode == "theme" && argc > 2)
        code = runTheme(argv[2]);
    else if (mode == "dpi")
        code = runDpi(argc, argv);
    else if (mode == "version" && argc > 2)
        code = runVersion(argv[2]);
    else
        std::printf("unknown mode\n");
    if (code == 0)
        std::printf("all checks passed (%s)\n", mode.empty() ? "tables" : mode.c_str());
    return code;
}
