/*
 * Offers each method call to the device captures first, then to the call media, and answers the
 * two desktop capture methods itself. A full listing gathers X11 windows and Qt screens, each with
 * a PNG thumbnail, and is remembered in m_known. A later update lists again, sends the differences
 * from the remembered list as events and then remembers the new list. Events therefore only make
 * sense to a client that took the full list first.
 */
#include "media_stack_plugin.h"

#include "call_media_host.h"
#include "media_capture_host.h"

#include "plugins/plugin_export.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>
#include <cstring>

#if defined(Q_OS_LINUX)
#include <xcb/xcb.h>
#endif

namespace zel_plugins {

namespace {

// The picture keeps its shape and fits inside kThumbnailSize: a 1920x1200 grab becomes 288x180.
// Smaller grabs are enlarged the same way. A null grab gives empty bytes, which is how a source
// without a picture is listed.
QByteArray thumbnailOf(const QPixmap &grab)
{
    if (grab.isNull())
        return {};
    const QPixmap scaled = grab.scaled(MediaStackPlugin::kThumbnailSize, Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    scaled.save(&buffer, "PNG");
    return png;
}

engine::Value toValue(const CaptureSource &s)
{
    engine::ValueMap map;
    map.emplace_back(engine::Value("id"), engine::Value(s.id));
    map.emplace_back(engine::Value("name"), engine::Value(s.name));
    map.emplace_back(engine::Value("type"), engine::Value(s.type));
    map.emplace_back(engine::Value("thumbnail"),
                     engine::Value(std::vector<uint8_t>(s.thumbnail.begin(), s.thumbnail.end())));
    return engine::Value(std::move(map));
}

// A missing "types" entry, or one that is not a list, leaves both flags false. Nothing is then
// listed, so an update called that way reports every remembered source as removed.
void kindsOf(const engine::Value &args, bool *windows, bool *screens)
{
    *windows = *screens = false;
    const engine::Value *types = args.find("types");
    const auto *list = types ? types->get<engine::ValueList>() : nullptr;
    if (!list)
        return;
    for (const auto &t : *list) {
        *windows = *windows || t.toQString() == QLatin1String("window");
        *screens = *screens || t.toQString() == QLatin1String("screen");
    }
}

#if defined(Q_OS_LINUX)
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // The 1 asks only for an atom that already exists, so looking a name up never creates it on
    // the server. An unknown name comes back as XCB_ATOM_NONE, which property() turns into an
    // empty result. The reply is allocated by xcb and has to be freed here.
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

QByteArray property(xcb_connection_t *c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type)
{
    if (prop == XCB_ATOM_NONE)
        return {};
    // The length is counted in 32-bit units, so up to 65536 * 4 = 262144 bytes are read. If the
    // property exists with another type than the one asked for, the server returns no data and the
    // result is empty, just as for an absent property.
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 1 << 16), nullptr);
    QByteArray out;
    if (reply && reply->type != XCB_ATOM_NONE) {
        out = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                         xcb_get_property_value_length(reply));
    }
    free(reply);
    return out;
}

// The top-level windows the window manager lists, with their titles. A
// connection of our own: the display Qt uses, without its private interfaces.
QList<CaptureSource> x11Windows()
{
    QList<CaptureSource> out;
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    // xcb reports a failed connection through its error state, and even such a connection must be
    // released with xcb_disconnect.
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return out;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen that the display setting names, since the window list is read from that
    // screen's root window.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (it.rem) {
        const xcb_window_t root = it.data->root;
        const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
        const xcb_atom_t wmName = atom(c, "_NET_WM_NAME");
        const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
        const QByteArray ids = property(c, root, clientList, XCB_ATOM_WINDOW);
        const auto *windows = reinterpret_cast<const xcb_window_t *>(ids.constData());
        QScreen *screen = QGuiApplication::primaryScreen();
        // The property is a packed array of 32-bit window identifiers, so 12 bytes mean three
        // windows. An empty property gives no turns.
        for (qsizetype i = 0; i < ids.size() / qsizetype(sizeof(xcb_window_t)); ++i) {
            const xcb_window_t w = windows[i];
            // The UTF-8 title is preferred. The older WM_NAME is read only when that one is
            // absent, empty or of another type.
            QByteArray name = property(c, w, wmName, utf8);
            if (name.isEmpty())
                name = property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
            CaptureSource s;
            // The identifier is written in decimal, the form ScreenCapture::open parses back into
            // a window number.
            s.id = QStringLiteral("window:%1").arg(w);
            s.name = QString::fromUtf8(name);
            s.type = QStringLiteral("window");
            if (screen)
                s.thumbnail = thumbnailOf(screen->grabWindow(WId(w)));
            out << s;
        }
    }
    xcb_disconnect(c);
    return out;
}
#endif

} // namespace

MediaStackPlugin::MediaStackPlugin() = default;

MediaStackPlugin::MediaStackPlugin(LazyChannelPlugin *host)
    : m_host(host)
{
    engine::PluginRegistrar *registrar = host->hostRegistrar();
    m_capture = std::make_unique<MediaCaptureHost>(
        [host] { return host->eventSink(QString::fromLatin1(MediaCaptureHost::kDeviceEvents)); },
        registrar->textureRegistrar());
    m_calls = std::make_unique<CallMediaHost>(
        [host] { return host->eventSink(QString::fromLatin1(CallMediaHost::kEvents)); },
        registrar->textureRegistrar());
    // A listener of the device changes starts the back ends that report them,
    // whether it came before this library was opened or comes later.
    const QString devices = QString::fromLatin1(MediaCaptureHost::kDeviceEvents);
    // The observer captures this and uses m_capture, so it is set after m_capture exists and is
    // cleared in the destructor. The sink is checked because only a present listener should start
    // the back ends.
    host->setStreamObserver([this, devices](const QString &name) {
        if (name == devices && m_host->eventSink(devices))
            m_capture->watchDevices();
    });
    // Covers a listener that was there before the observer was set.
    if (host->eventSink(devices))
        m_capture->watchDevices();
}

MediaStackPlugin::~MediaStackPlugin()
{
    // The host keeps the observer, which would otherwise call into a destroyed object. m_host is
    // null when the plug-in was made without a host.
    if (m_host)
        m_host->setStreamObserver({});
}

QList<CaptureSource> MediaStackPlugin::listSources(bool windows, bool screens)
{
    QList<CaptureSource> out;
#if defined(Q_OS_LINUX)
    if (windows && QGuiApplication::platformName() == QLatin1String("xcb"))
        out << x11Windows();
#else
    Q_UNUSED(windows)
#endif
    if (screens) {
        const QList<QScreen *> all = QGuiApplication::screens();
        for (int i = 0; i < all.size(); ++i) {
            QScreen *screen = all.at(i);
            CaptureSource s;
            // The identifier holds the zero-based position in Qt's screen list, while the fallback
            // name counts from one: an unnamed first screen is "screen:0", called "Screen 1".
            s.id = QStringLiteral("screen:%1").arg(i);
            s.name =
                screen->name().isEmpty() ? QStringLiteral("Screen %1").arg(i + 1) : screen->name();
            s.type = QStringLiteral("screen");
            // Window 0 stands for the whole screen in grabWindow.
            s.thumbnail = thumbnailOf(screen->grabWindow(0));
            out << s;
        }
    }
    return out;
}

void MediaStackPlugin::handle(const engine::MethodCall &call,
                              std::unique_ptr<engine::MethodResult> result)
{
    // The result is passed by reference, so a host that takes the call can also take the result
    // over. Once one returns true, the result must not be touched here. Both hosts are null
    // without a LazyChannelPlugin, and only the desktop methods are then served.
    if (m_capture && m_capture->handle(call, result))
        return;
    if (m_calls && m_calls->handle(call, result))
        return;
    bool windows = false;
    bool screens = false;
    if (call.method == QLatin1String("desktopCapturer.getSources")) {
        kindsOf(call.arguments, &windows, &screens);
        m_known = listSources(windows, screens);
        engine::ValueList list;
        for (const CaptureSource &s : std::as_const(m_known))
            list.push_back(toValue(s));
        result->success(engine::Value(std::move(list)));
    } else if (call.method == QLatin1String("desktopCapturer.updateSources")) {
        kindsOf(call.arguments, &windows, &screens);
        rescan(windows, screens);
        result->success();
    } else {
        result->notImplemented();
    }
}

// Sources are matched by id. With A and B remembered and B and C found, A is sent as removed and C
// as added, while B is sent only if its PNG bytes differ. m_known is replaced last because both
// loops compare against the old list.
void MediaStackPlugin::rescan(bool windows, bool screens)
{
    const QList<CaptureSource> now = listSources(windows, screens);
    auto find = [](const QList<CaptureSource> &list, const QString &id) -> const CaptureSource * {
        for (const CaptureSource &s : list)
            if (s.id == id)
                return &s;
        return nullptr;
    };
    for (const CaptureSource &old : std::as_const(m_known)) {
        if (!find(now, old.id))
            send("removed", old);
    }
    for (const CaptureSource &s : now) {
        const CaptureSource *old = find(m_known, s.id);
        if (!old)
            send("added", s);
        else if (old->thumbnail != s.thumbnail)
            send("thumbnailChanged", s);
    }
    m_known = now;
}

// Without an active listener the event is dropped. rescan still updates m_known, so a dropped
// change is not sent again later.
void MediaStackPlugin::send(const char *event, const CaptureSource &source)
{
    engine::EventSink *sink = m_host ? m_host->eventSink(QString::fromLatin1(kEvents)) : nullptr;
    if (!sink || !sink->isActive())
        return;
    engine::ValueMap map;
    map.emplace_back(engine::Value("event"), engine::Value(event));
    map.emplace_back(engine::Value("source"), toValue(source));
    sink->success(engine::Value(std::move(map)));
}

} // namespace zel_plugins

// The lazy plug-in is registered with this function's name as a string, so the name and its C
// linkage must stay in step with that registration.
extern "C" ZEL_PLUGIN_API zel_plugins::ChannelPlugin *
ZelMediaStackCreate(zel_plugins::LazyChannelPlugin *host)
{
    return new zel_plugins::MediaStackPlugin(host);
}
