// The Linux side of the platform layer: the standard streams are inherited,
// there is no COM, the arguments come from the process's command line, the DPI
// from the UI toolkit's screens and the title-bar theme goes to X11.

#include "platform.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <unistd.h>

namespace platform {

namespace {

// Reads to the end of the stream rather than by file size, since /proc files report a size of 0. A
// file that cannot be opened gives an empty string.
std::string readWholeFile(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool descriptorOpen(int fd)
{
    // Reading the descriptor flags changes nothing and fails on a closed descriptor.
    return ::fcntl(fd, F_GETFD) != -1;
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    // The 0 asks the server to create the atom if it does not exist yet. The reply below waits for
    // a server round trip and is malloc'ed, hence the free.
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

bool AttachParentConsole()
{
    // One open stream is enough, so SetUpConsole goes on to a terminal only when both are closed
    // and a tracer is present.
    return descriptorOpen(STDOUT_FILENO) || descriptorOpen(STDERR_FILENO);
}

bool DebuggerAttached()
{
    const auto tracer = TracerPidFromStatus(readWholeFile("/proc/self/status"));
    // A tracer id of 0 means that no process is tracing this one; an unreadable status also counts
    // as none.
    return tracer && *tracer != 0;
}

void OpenDebugConsole()
{
    // Tries the terminal first, because freopen closes the old stream even when the new one cannot
    // be opened. Without a controlling terminal, both streams stay as they were.
    const int tty = ::open("/dev/tty", O_WRONLY | O_CLOEXEC);
    if (tty < 0)
        return;
    ::close(tty);
    if (!std::freopen("/dev/tty", "w", stdout))
        ::dup2(::fileno(stdout), STDOUT_FILENO);
    if (!std::freopen("/dev/tty", "w", stderr))
        ::dup2(::fileno(stdout), STDERR_FILENO);
    std::ios::sync_with_stdio();
}

ComApartment::ComApartment() = default;
ComApartment::~ComApartment() = default;

std::vector<std::string> CommandLineArgsUtf8()
{
    return ArgumentsFromProcCmdline(readWholeFile("/proc/self/cmdline"));
}

// Picks the screen with the smallest squared distance to the point, 0 when the point lies inside
// it; on a tie the first screen listed wins. A device pixel ratio of 1.5 gives 96 * 1.5 = 144.
unsigned MonitorDpiNearest(int x, int y)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return kBaseDpi;
    const QPoint point(x, y);
    QScreen *nearest = nullptr;
    qint64 best = std::numeric_limits<qint64>::max();
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        // QRect::right() is the last column inside: for a screen 1920 wide at 0 it is 1919, so x =
        // 2000 is 81 away.
        const qint64 dx = point.x() < g.left()    ? g.left() - point.x()
                          : point.x() > g.right() ? point.x() - g.right()
                                                  : 0;
        const qint64 dy = point.y() < g.top()      ? g.top() - point.y()
                          : point.y() > g.bottom() ? point.y() - g.bottom()
                                                   : 0;
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = screen;
        }
    }
    if (!nearest)
        return kBaseDpi;
    // The toolkit's device pixel ratio is the scale that DPI stands for.
    return unsigned(std::lround(kBaseDpi * nearest->devicePixelRatio()));
}

void ApplyTitleBarTheme(NativeWindow)
{
    // The desktop's preference arrives asynchronously (DesktopColorScheme).
}

void SetTitleBarTheme(NativeWindow window, TitleBarTheme theme)
{
    if (theme == TitleBarTheme::Unchanged || !window)
        return;
    auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!app || !app->connection())
        return; // not X11: nothing to change
    xcb_connection_t *connection = app->connection();
    const xcb_atom_t property = internAtom(connection, "_GTK_THEME_VARIANT");
    const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    if (property == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return;
    const auto id = xcb_window_t(window);
    if (theme == TitleBarTheme::Dark) {
        // The length passed with it leaves out the terminating NUL: 4 bytes of 8 bits.
        static constexpr char kDark[] = "dark";
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, property, utf8, 8,
                            sizeof(kDark) - 1, kDark);
    } else {
        // Light is expressed by removing the property, which also undoes an earlier dark setting.
        xcb_delete_property(connection, id, property);
    }
    // Requests are buffered by xcb, so without the flush the change could sit unsent.
    xcb_flush(connection);
}

void ApplyProgramIcon(NativeWindow)
{
    // Desktops take a program's icon from its desktop entry.
}

// No notice is needed here: font changes reach EngineWindow as ApplicationFontChange events, and
// theme changes through DesktopColorScheme.
WindowNotice ClassifyNativeMessage(std::string_view, const void *)
{
    return WindowNotice::None;
}

} // namespace platform
