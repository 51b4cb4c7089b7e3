#pragma once

#include <QString>

#include <gst/gst.h>

namespace zel::media {

// The first elements of a capture: a source producing raw audio or video.
// With test devices the device identifier chooses a generated signal; else it
// names a device of the machine (empty: the system default).
struct SourceChoice
{
    GstElement *element = nullptr; // floating; null when nothing can be opened
    QString deviceId;              // what was opened
    QString error;                 // "noDevice", "noSource" or "captureFailed" when null
};

SourceChoice makeMicrophoneSource(bool testDevices, const QString &deviceId);
SourceChoice makeCameraSource(bool testDevices, const QString &deviceId);
SourceChoice makeScreenSource(bool testDevices, const QString &sourceId);

// Changes a test source in place to another test device of its kind (a
// tone's frequency or a colour). False when the element or identifier is not
// a test device's.
bool retuneTestSource(GstElement *source, const QString &deviceId);

// The colour of a "colour:#rrggbb" identifier as the test pattern's ARGB word.
bool parseColour(const QString &deviceId, guint32 *argb);

} // namespace zel::media
