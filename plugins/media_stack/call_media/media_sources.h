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

// A test source whose device went away: it goes on producing silence (a
// microphone) or black (a camera), as an unplugged device's capture stops
// delivering sound or picture.
void silenceTestSource(GstElement *source);

// The colour of a "colour:#rrggbb" identifier as the test pattern's ARGB word.
bool parseColour(const QString &deviceId, guint32 *argb);

} // namespace zel::media
