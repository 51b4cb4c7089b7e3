#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QRect>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

// Looks at the X server the way another client would: a connection of its own,
// so what it sees is what the server holds, not what the toolkit believes.
class X11Probe
{
public:
    X11Probe()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~X11Probe() { xcb_disconnect(m_connection); }
    X11Probe(const X11Probe &) = delete;
    X11Probe &operator=(const X11Probe &) = delete;

    bool isConnected() const { return m_root != 0; }

    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }

    // The window's rectangle on the screen, in physical pixels.
    QRect geometry(xcb_window_t window)
    {
        auto *g =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        if (!g)
            return {};
        auto *t = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
        const QRect r(t ? t->dst_x : g->x, t ? t->dst_y : g->y, g->width, g->height);
        std::free(t);
        std::free(g);
        return r;
    }

    bool isViewable(xcb_window_t window)
    {
        auto *a = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return viewable;
    }

    std::optional<QByteArray> property(xcb_window_t window, const char *name)
    {
        auto *reply = xcb_get_property_reply(m_connection,
                                             xcb_get_property(m_connection, 0, window, atom(name),
                                                              XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                                             nullptr);
        std::optional<QByteArray> value;
        if (reply && reply->type != XCB_ATOM_NONE) {
            value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        }
        std::free(reply);
        return value;
    }

    // Top-level windows whose WM_NAME is the given title.
    QList<xcb_window_t> topLevelsTitled(const QByteArray &title)
    {
        QList<xcb_window_t> found;
        auto *tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (!tree)
            return found;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            if (property(children[i], "WM_NAME") == title)
                found.append(children[i]);
        }
        std::free(tree);
        return found;
    }

    // What a window manager sends when the user closes a window.
    void requestClose(xcb_window_t window)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
};

// Makes sure the server has handled every request this process's toolkit made.
inline void syncToolkitWithServer()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11->connection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The main window's physical rectangle at the scale factor the test runs with.
inline QRect expectedMainWindowGeometry()
{
    return qgetenv("QT_SCALE_FACTOR") == "1.5" ? QRect(15, 15, 1920, 1080)
                                               : QRect(10, 10, 1280, 720);
}
