#pragma once

// The notification area's balloon notifications, written against the Win32
// API only (no UI toolkit headers), so that it cross-compiles with MinGW-w64
// and its checks run under Wine.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace win32_notify {

// The shell's limits for a balloon, in UTF-16 code units without the
// terminating zero.
constexpr std::size_t kTitleLimit = 63;
constexpr std::size_t kBodyLimit = 255;

// The text cut to at most `limit` code units, never inside a surrogate pair;
// a cut text ends with "…". Control characters other than line breaks and
// tabs become blanks: the shell shows the text as it is, without markup.
std::wstring fitBalloonText(const std::wstring &text, std::size_t limit);

// One icon in the notification area that shows balloons. A click on a
// balloon calls the tap handler with the identity it was shown with. Every
// call runs on the thread that created the notifier, whose message loop
// delivers the clicks.
class BalloonNotifier
{
public:
    using TapHandler = std::function<void(int id)>;

    BalloonNotifier();
    ~BalloonNotifier();
    BalloonNotifier(const BalloonNotifier &) = delete;
    BalloonNotifier &operator=(const BalloonNotifier &) = delete;

    // Creates the hidden message window and the icon. False with an error
    // text when the system refuses.
    bool initialize(const std::wstring &tooltip, TapHandler onTap, std::string *error);
    // Shows a balloon; it replaces the one shown before.
    bool show(int id, const std::wstring &title, const std::wstring &body, std::string *error);

    bool initialized() const { return m_window != nullptr; }

private:
    struct Private;
    static std::intptr_t handleMessage(void *window, unsigned message, std::uintptr_t wParam,
                                       std::intptr_t lParam);
    void *m_window = nullptr;
    TapHandler m_onTap;
    int m_shownId = 0;
    bool m_iconAdded = false;
};

} // namespace win32_notify
