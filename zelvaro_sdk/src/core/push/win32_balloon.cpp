/*
 * Shows balloons through one notification-area icon owned by a message-only window. Set-up creates
 * the window, stores the notifier's pointer in it and adds the icon; showing then only modifies
 * that icon. Clicks arrive as window messages, and the window procedure finds the notifier through
 * the stored pointer and reports the identity of the last balloon shown.
 */
#include "win32_balloon.h"

#include <windows.h>

#include <shellapi.h>

#include <cstring>
#include <cwchar>

namespace win32_notify {

namespace {

constexpr UINT kCallbackMessage = WM_APP + 0x31;
constexpr UINT kIconId = 1;
constexpr wchar_t kWindowClass[] = L"ZelvaroNotificationWindow";

bool isHighSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

std::string lastError(const char *what)
{
    return std::string(what) + " failed, error " + std::to_string(GetLastError());
}

// The capacity counts the terminating zero and must be at least 1, because it is reduced by one
// before use.
void copyText(wchar_t *target, std::size_t capacity, const std::wstring &text)
{
    const std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::wmemcpy(target, text.data(), n);
    target[n] = L'\0';
}

} // namespace

std::wstring fitBalloonText(const std::wstring &text, std::size_t limit)
{
    std::wstring clean;
    clean.reserve(text.size());
    for (wchar_t c : text)
        clean.push_back(c < 0x20 && c != L'\n' && c != L'\t' ? L' ' : c);
    // Limit 0 is handled here, as the unsigned subtraction below would wrap around.
    if (clean.size() <= limit || limit == 0)
        return limit == 0 ? std::wstring() : clean;
    std::size_t cut = limit - 1; // room for the ellipsis
    // With limit 63 and a text of 70 units the cut is at 62, and the ellipsis makes 63. If unit 61
    // opens a surrogate pair, the cut moves to 61 and the result has 62.
    if (cut > 0 && isHighSurrogate(clean[cut - 1]))
        --cut;
    clean.resize(cut);
    clean.push_back(L'\x2026');
    return clean;
}

// As a nested type it may call the notifier's private message handler, and it keeps the Windows
// types out of the header.
struct BalloonNotifier::Private
{
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        return LRESULT(BalloonNotifier::handleMessage(window, message, wParam, lParam));
    }

    static NOTIFYICONDATAW iconData(HWND window)
    {
        NOTIFYICONDATAW data;
        // Zeroed so that no stray field or flag reaches the shell; the window and icon id together
        // identify the icon in later calls.
        std::memset(&data, 0, sizeof(data));
        data.cbSize = sizeof(data);
        data.hWnd = window;
        data.uID = kIconId;
        return data;
    }
};

BalloonNotifier::BalloonNotifier() = default;

BalloonNotifier::~BalloonNotifier()
{
    HWND window = static_cast<HWND>(m_window);
    if (!window)
        return;
    // The icon is removed while its window still exists, since the window is part of the icon's
    // identity.
    if (m_iconAdded) {
        NOTIFYICONDATAW data = Private::iconData(window);
        Shell_NotifyIconW(NIM_DELETE, &data);
    }
    // Destroying the window sends it further messages; with the pointer cleared they get default
    // handling instead of reaching a half-destroyed notifier.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

std::intptr_t BalloonNotifier::handleMessage(void *windowHandle, unsigned message,
                                             std::uintptr_t wParam, std::intptr_t lParam)
{
    HWND window = static_cast<HWND>(windowHandle);
    // Null for messages that arrive while the window is still being created, before the pointer is
    // stored.
    auto *self = reinterpret_cast<BalloonNotifier *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == kCallbackMessage && LOWORD(lParam) == NIN_BALLOONUSERCLICK) {
        if (self->m_onTap && self->m_shownId != 0)
            self->m_onTap(self->m_shownId);
        return 0;
    }
    return DefWindowProcW(window, message, WPARAM(wParam), LPARAM(lParam));
}

bool BalloonNotifier::initialize(const std::wstring &tooltip, TapHandler onTap, std::string *error)
{
    if (m_window)
        return true;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass;
    std::memset(&windowClass, 0, sizeof(windowClass));
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Private::windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    // A class left registered by an earlier notifier in this process is fine to reuse.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        if (error)
            *error = lastError("RegisterClassExW");
        return false;
    }
    // A message-only window: never shown, receives the icon's messages.
    HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  instance, nullptr);
    if (!window) {
        if (error)
            *error = lastError("CreateWindowExW");
        return false;
    }
    // Stored before the icon is added, so the icon's first message already finds its notifier.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_window = window;
    m_onTap = std::move(onTap);

    NOTIFYICONDATAW data = Private::iconData(window);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kCallbackMessage;
    // Prefers the program's own icon resource 1 and falls back to the system's standard
    // application icon.
    data.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (!data.hIcon)
        data.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    copyText(data.szTip, sizeof(data.szTip) / sizeof(wchar_t), tooltip);
    if (!Shell_NotifyIconW(NIM_ADD, &data)) {
        if (error)
            *error = "Shell_NotifyIconW(NIM_ADD) failed";
        return false;
    }
    m_iconAdded = true;
    return true;
}

bool BalloonNotifier::show(int id, const std::wstring &title, const std::wstring &body,
                           std::string *error)
{
    HWND window = static_cast<HWND>(m_window);
    if (!window || !m_iconAdded) {
        if (error)
            *error = "the notification icon is not set up";
        return false;
    }
    NOTIFYICONDATAW data = Private::iconData(window);
    // Only the balloon fields are marked as valid, so the icon, tooltip and callback message stay
    // as set up.
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO | NIIF_NOSOUND;
    copyText(data.szInfoTitle, sizeof(data.szInfoTitle) / sizeof(wchar_t),
             fitBalloonText(title, kTitleLimit));
    copyText(data.szInfo, sizeof(data.szInfo) / sizeof(wchar_t), fitBalloonText(body, kBodyLimit));
    if (!Shell_NotifyIconW(NIM_MODIFY, &data)) {
        if (error)
            *error = "Shell_NotifyIconW(NIM_MODIFY) failed";
        return false;
    }
    // Recorded only after the shell accepts the balloon; after a refusal, a click still reports
    // the earlier one.
    m_shownId = id;
    return true;
}

} // namespace win32_notify
