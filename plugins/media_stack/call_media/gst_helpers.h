#pragma once

// Small helpers of the call media component's sources.

#include "call_media/call_session.h"

#include <QString>

#include <gst/gst.h>

#include <initializer_list>

namespace zel::media {

class GstCallSession;

// The colour matrix and range VP8 pictures are read in.
inline constexpr const char *kVp8Colorimetry = "bt601";

inline GstElement *make(const char *factory, const char *name = nullptr)
{
    return gst_element_factory_make(factory, name);
}

inline GstElement *capsFilter(const char *caps)
{
    GstElement *f = make("capsfilter");
    GstCaps *c = gst_caps_from_string(caps);
    g_object_set(f, "caps", c, nullptr);
    gst_caps_unref(c);
    return f;
}

inline void setVideoCaps(GstElement *filter, int width, int height, int fps)
{
    // VP8 carries no colour matrix: every decoder reads its pictures as
    // BT.601, whatever their size, so they are encoded in that matrix.
    GstCaps *c = gst_caps_new_simple(
        "video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, width, "height",
        G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, fps, 1, "pixel-aspect-ratio",
        GST_TYPE_FRACTION, 1, 1, "colorimetry", G_TYPE_STRING, kVp8Colorimetry, nullptr);
    g_object_set(filter, "caps", c, nullptr);
    gst_caps_unref(c);
}

// Links a chain of elements already in the same bin; false at the first gap.
inline bool linkChain(std::initializer_list<GstElement *> chain)
{
    GstElement *prev = nullptr;
    for (GstElement *e : chain) {
        if (prev && !gst_element_link(prev, e))
            return false;
        prev = e;
    }
    return true;
}

// Adds a send chain to its bin, links it and exposes its last element's
// output as the bin's "src"; false when a link fails (the bin, which owns
// the elements by then, is the caller's to drop).
inline bool closeSendChain(GstElement *bin, std::initializer_list<GstElement *> chain)
{
    for (GstElement *e : chain)
        gst_bin_add(GST_BIN(bin), e);
    if (!linkChain(chain))
        return false;
    GstPad *out = gst_element_get_static_pad(*(chain.end() - 1), "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("src", out));
    gst_object_unref(out);
    return true;
}

// The media framework, started once for the process; false when it cannot start.
inline bool frameworkReady()
{
    static const bool ready = gst_init_check(nullptr, nullptr, nullptr);
    return ready;
}

// The readable text of an error message on a bus (empty for any other message).
inline QString busErrorText(GstMessage *message)
{
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR)
        return {};
    GError *err = nullptr;
    gst_message_parse_error(message, &err, nullptr);
    QString text = err && err->message ? QString::fromUtf8(err->message)
                                       : QStringLiteral("The media framework failed");
    g_clear_error(&err);
    return text;
}

inline QString enumNick(GObject *object, const char *property)
{
    GValue value = G_VALUE_INIT;
    GParamSpec *spec = g_object_class_find_property(G_OBJECT_GET_CLASS(object), property);
    if (!spec)
        return {};
    g_value_init(&value, spec->value_type);
    g_object_get_property(object, property, &value);
    GEnumClass *klass = G_ENUM_CLASS(g_type_class_ref(G_VALUE_TYPE(&value)));
    GEnumValue *v = g_enum_get_value(klass, g_value_get_enum(&value));
    const QString nick = v ? QString::fromLatin1(v->value_nick) : QString();
    g_type_class_unref(klass);
    g_value_unset(&value);
    return nick;
}

// What a promise callback needs: the session and the transport it is for.
struct PromiseTarget
{
    GstCallSession *session;
    Transport transport;
};

} // namespace zel::media
