#include "media_sources.h"

#include "gst_helpers.h"

#include "call_media/test_devices.h"

#include <QColor>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <cmath>
#include <optional>

namespace zel::media {

namespace {

// A tone that sounds for 250 ms and pauses for 250 ms: the zero half of each
// period is written over the generated samples.
GstPadProbeReturn gateTone(GstPad *, GstPadProbeInfo *info, gpointer)
{
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
        return GST_PAD_PROBE_OK;
    const GstClockTime period = 250 * GST_MSECOND;
    if ((GST_BUFFER_PTS(buffer) / period) % 2 == 0)
        return GST_PAD_PROBE_OK;
    buffer = gst_buffer_make_writable(buffer);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    gst_buffer_memset(buffer, 0, 0, gst_buffer_get_size(buffer));
    return GST_PAD_PROBE_OK;
}

// A test tone's peak level: "@<dB below full scale>" at the end of its
// identifier; half of full scale (about -6 dBFS) without. False for a level
// that does not read.
bool takeToneLevel(QString *id, double *volume)
{
    *volume = 0.5;
    const qsizetype at = id->lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return true;
    bool ok = false;
    const double dbfs = id->mid(at + 1).toDouble(&ok);
    id->truncate(at);
    if (!ok || !std::isfinite(dbfs) || dbfs > 0)
        return false;
    *volume = std::pow(10.0, dbfs / 20.0);
    return true;
}

bool setTestTone(GstElement *src, const QString &deviceId)
{
    QString id = deviceId;
    double volume = 0.5;
    if (!takeToneLevel(&id, &volume))
        return false;
    const QString kind = id.section(QLatin1Char(':'), 0, 0);
    const double value = id.section(QLatin1Char(':'), 1).toDouble();
    if (id.isEmpty()) {
        g_object_set(src, "wave", 0, "freq", 440.0, nullptr);
    } else if (kind == QLatin1String("tone") && value > 0) {
        g_object_set(src, "wave", 0, "freq", value, nullptr);
    } else if (kind == QLatin1String("pulse") && value > 0) {
        g_object_set(src, "wave", 0, "freq", value, nullptr);
    } else if (kind == QLatin1String("clicks") && value > 0) {
        // Ticks of a 1 kHz sine, a few periods long.
        g_object_set(src, "wave", 8, "freq", 1000.0, "tick-interval", guint64(GST_SECOND / value),
                     "sine-periods-per-tick", 4u, nullptr);
    } else if (id == QLatin1String("silence")) {
        g_object_set(src, "wave", 4, nullptr);
    } else {
        return false;
    }
    g_object_set(src, "volume", volume, nullptr);
    return true;
}

bool setTestPicture(GstElement *src, const QString &id)
{
    guint32 argb = 0;
    if (id.isEmpty()) {
        g_object_set(src, "pattern", 17, "foreground-color", guint32(0xffff0000), nullptr);
    } else if (parseColour(id, &argb)) {
        g_object_set(src, "pattern", 17, "foreground-color", argb, nullptr);
    } else if (id.startsWith(QLatin1String("pattern:"))) {
        gst_util_set_object_arg(G_OBJECT(src), "pattern", id.mid(8).toUtf8().constData());
    } else {
        return false;
    }
    return true;
}

SourceChoice failed(const char *code)
{
    SourceChoice c;
    c.error = QString::fromLatin1(code);
    return c;
}

} // namespace

bool parseColour(const QString &deviceId, guint32 *argb)
{
    if (!deviceId.startsWith(QLatin1String("colour:")))
        return false;
    const QColor c = QColor::fromString(deviceId.mid(7));
    if (!c.isValid())
        return false;
    *argb = 0xff000000u | (guint32(c.red()) << 16) | (guint32(c.green()) << 8) | guint32(c.blue());
    return true;
}

SourceChoice makeMicrophoneSource(bool testDevices, const QString &deviceId)
{
    SourceChoice c;
    if (testDevices) {
        GstElement *src = make("audiotestsrc");
        if (!src)
            return failed("captureFailed");
        g_object_set(src, "is-live", TRUE, "samplesperbuffer", 480, nullptr);
        if (!setTestTone(src, deviceId)) {
            gst_object_unref(gst_object_ref_sink(src));
            return failed("noDevice");
        }
        if (deviceId.startsWith(QLatin1String("pulse:"))) {
            GstPad *pad = gst_element_get_static_pad(src, "src");
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, gateTone, nullptr, nullptr);
            gst_object_unref(pad);
        }
        c.element = src;
        c.deviceId = deviceId.isEmpty() ? QStringLiteral("tone:440") : deviceId;
        return c;
    }
    GstElement *src = deviceId.isEmpty() ? make("autoaudiosrc") : make("pulsesrc");
    if (!src)
        return failed("noDevice");
    if (!deviceId.isEmpty())
        g_object_set(src, "device", deviceId.toUtf8().constData(), nullptr);
    c.element = src;
    c.deviceId = deviceId;
    return c;
}

SourceChoice makeCameraSource(bool testDevices, const QString &deviceId)
{
    SourceChoice c;
    if (testDevices) {
        if (deviceId.startsWith(QLatin1String("refused:"))) {
            // A camera the system will not open: the machine's own capture
            // element on a device node that cannot exist, failing as it opens.
            GstElement *refused = make("v4l2src");
            if (!refused)
                return failed("noDevice");
            g_object_set(refused, "device", "/nonexistent/zel-refused-camera", nullptr);
            c.element = refused;
            c.deviceId = deviceId;
            return c;
        }
        GstElement *src = make("videotestsrc");
        if (!src)
            return failed("captureFailed");
        g_object_set(src, "is-live", TRUE, nullptr);
        if (!setTestPicture(src, deviceId)) {
            gst_object_unref(gst_object_ref_sink(src));
            return failed("noDevice");
        }
        c.element = src;
        c.deviceId = deviceId.isEmpty() ? QStringLiteral("colour:#ff0000") : deviceId;
        return c;
    }
    GstElement *src = make("v4l2src");
    if (!src)
        return failed("noDevice");
    if (!deviceId.isEmpty())
        g_object_set(src, "device", deviceId.toUtf8().constData(), nullptr);
    c.element = src;
    c.deviceId = deviceId;
    return c;
}

namespace {

// The X display and the rectangle of it that the screen picker's
// "screen:<n>" shows: the application's n-th screen. Screens of one X screen
// (monitors side by side) share a display and differ in rectangle; each
// further X screen of the display is a virtual desktop of its own, listed
// after the ones before it.
struct ScreenArea
{
    QString display;
    QRect pixels;
};

std::optional<ScreenArea> screenArea(qsizetype index)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (index < 0 || index >= screens.size())
        return std::nullopt;
    QScreen *screen = screens.at(index);
    int desktop = 0;
    QList<QScreen *> seen;
    for (QScreen *s : screens) {
        if (s == screen)
            break;
        if (seen.contains(s))
            continue;
        seen.append(s->virtualSiblings());
        if (!s->virtualSiblings().contains(screen))
            ++desktop;
    }
    ScreenArea area;
    if (desktop > 0) {
        QString display = qEnvironmentVariable("DISPLAY");
        const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
        const qsizetype dot = display.indexOf(QLatin1Char('.'), colon);
        if (colon < 0)
            return std::nullopt;
        if (dot > 0)
            display.truncate(dot);
        area.display = display + QLatin1Char('.') + QString::number(desktop);
    }
    const QRect g = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    // Within its virtual desktop, in device pixels.
    const QPoint origin = screen->virtualGeometry().topLeft();
    area.pixels = QRect(qRound((g.x() - origin.x()) * ratio), qRound((g.y() - origin.y()) * ratio),
                        qRound(g.width() * ratio), qRound(g.height() * ratio));
    if (area.pixels.isEmpty())
        return std::nullopt;
    return area;
}

} // namespace

SourceChoice makeScreenSource(bool testDevices, const QString &sourceId)
{
    if (testDevices) {
        // A test picture stands for whatever the picker offered: a screen or
        // a window shows the test screen's colour.
        const bool picture = sourceId.startsWith(QLatin1String("colour:")) ||
                             sourceId.startsWith(QLatin1String("pattern:"));
        return makeCameraSource(true, picture ? sourceId : QString::fromLatin1(kTestScreen));
    }
    SourceChoice c;
    GstElement *src = make("ximagesrc");
    if (!src)
        return failed("noSource");
    bool ok = false;
    if (sourceId.startsWith(QLatin1String("window:"))) {
        const qulonglong xid = sourceId.mid(7).toULongLong(&ok);
        if (ok)
            g_object_set(src, "xid", guint64(xid), nullptr);
    } else if (sourceId.startsWith(QLatin1String("screen:"))) {
        // Only the chosen screen: its rectangle, never the whole display.
        const qsizetype index = sourceId.mid(7).toLongLong(&ok);
        const std::optional<ScreenArea> area = ok ? screenArea(index) : std::nullopt;
        ok = area.has_value();
        if (ok) {
            if (!area->display.isEmpty())
                g_object_set(src, "display-name", area->display.toUtf8().constData(), nullptr);
            const QRect r = area->pixels;
            g_object_set(src, "startx", guint(r.left()), "starty", guint(r.top()), "endx",
                         guint(r.right()), "endy", guint(r.bottom()), nullptr);
        }
    }
    if (!ok) {
        gst_object_unref(gst_object_ref_sink(src));
        return failed("noSource");
    }
    // Without the pointer: ximagesrc 1.22 draws it in through XFixes and, on
    // the X screen that holds the pointer, delivers black frames instead.
    g_object_set(src, "use-damage", FALSE, "show-pointer", FALSE, nullptr);
    c.element = src;
    c.deviceId = sourceId;
    return c;
}

void silenceTestSource(GstElement *source)
{
    const gchar *factory = GST_OBJECT_NAME(gst_element_get_factory(source));
    if (g_strcmp0(factory, "audiotestsrc") == 0)
        setTestTone(source, QStringLiteral("silence"));
    else if (g_strcmp0(factory, "videotestsrc") == 0)
        setTestPicture(source, QStringLiteral("pattern:black"));
}

} // namespace zel::media
