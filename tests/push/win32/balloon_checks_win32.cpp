// Checks of the notification-area balloons' Win32 layer. Cross-compiled with
// MinGW-w64 and run by ctest under Wine. Exit code 0 when every check passes.

#include "win32_balloon.h"

#include <cstdio>
#include <string>

namespace {

int g_failures = 0;

void check(bool ok, const char *what)
{
    if (!ok) {
        ++g_failures;
        std::printf("FAIL: %s\n", what);
    }
}

} // namespace

int main()
{
    using win32_notify::fitBalloonText;

    check(fitBalloonText(L"short", 63) == L"short", "short text unchanged");
    check(fitBalloonText(L"", 63).empty(), "empty text");
    check(fitBalloonText(L"abc", 0).empty(), "no room");
    check(fitBalloonText(L"<b>&amp;</b>", 63) == L"<b>&amp;</b>", "no markup: text as it is");
    check(fitBalloonText(L"a\nb\tc\x01"
                         L"d",
                         63) == L"a\nb\tc d",
          "control characters");

    const std::wstring exact(63, L'x');
    check(fitBalloonText(exact, 63) == exact, "exactly at the limit");
    const std::wstring cut = fitBalloonText(std::wstring(300, L'y'), 255);
    check(cut.size() == 255, "cut to the limit");
    check(cut.back() == L'\x2026', "cut text ends with an ellipsis");

    // A pair that would straddle the cut is dropped whole.
    std::wstring pairs = std::wstring(61, L'z') + L"\xD83D\xDE00" + L"tail";
    const std::wstring fitted = fitBalloonText(pairs, 63);
    check(fitted == std::wstring(61, L'z') + L"\x2026", "surrogate pair kept whole");

    win32_notify::BalloonNotifier notifier;
    std::string error;
    check(!notifier.initialized(), "not set up at first");
    check(!notifier.show(1, L"t", L"b", &error), "showing before set-up is refused");
    check(!error.empty(), "the refusal says why");

    if (g_failures == 0)
        std::printf("all balloon checks passed\n");
    return g_failures == 0 ? 0 : 1;
}
