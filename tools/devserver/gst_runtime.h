#pragma once

namespace zeldev {

// GStreamer is loaded only when a room first negotiates media: a dev server
// that only serves JSON rooms never initialises it.
class GstRuntime
{
public:
    // Initialises GStreamer once per process; false when it or webrtcbin is missing.
    static bool ensure();
    static bool loaded();
};

} // namespace zeldev
