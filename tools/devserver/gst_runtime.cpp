/*
 * Starts GStreamer once for the whole process and remembers whether its media elements were found.
 * The two flags differ: one says the library is initialised, the other that forwarding can work.
 */
#include "gst_runtime.h"

#include <gst/gst.h>

#include <QDebug>

#include <atomic>
#include <mutex>

namespace zeldev {

namespace {
std::once_flag g_once;
std::atomic<bool> g_loaded{false};
bool g_usable = false;
} // namespace

bool GstRuntime::ensure()
{
    // Callers that arrive together wait here for the first one. A failure is remembered too, so a
    // later call does not try again.
    std::call_once(g_once, [] {
        GError *error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            qWarning("room media: GStreamer failed to start: %s", error ? error->message : "?");
            g_clear_error(&error);
            return;
        }
        // Set before the elements are checked, so loaded() can be true while ensure() returns
        // false.
        g_loaded = true;
        // Forwarding needs webrtcbin (plugins-bad) with libnice, and the app
        // elements that hand packets between peers.
        const char *needed[] = {"webrtcbin", "appsrc", "appsink", "rtpopusdepay", "opusdec"};
        for (const char *name : needed) {
            GstElementFactory *f = gst_element_factory_find(name);
            if (!f) {
                qWarning("room media: the GStreamer element %s is missing", name);
                return;
            }
            gst_object_unref(f);
        }
        g_usable = true;
    });
    return g_usable;
}

bool GstRuntime::loaded()
{
    return g_loaded;
}

} // namespace zeldev
