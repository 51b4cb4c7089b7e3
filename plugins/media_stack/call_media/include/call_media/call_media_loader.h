#pragma once

#include "call_media/call_session.h"
#include "call_media/local_capture.h"

#include <memory>

namespace zel::media {

// Opens the call media library on first use (never at start: it links the
// media framework) and makes sessions and captures. The library is looked for beside the
// module holding this code, beside the program, and in the program's build
// tree's bin/ folder, then by name on the library path.
class CallMediaLoader
{
public:
    // True once the library is open; opens it on the first call.
    static bool load(QString *error);
    static bool isLoaded();
    static std::unique_ptr<CallSession> createSession(const SessionConfig &config, QString *error);
    // A running capture outside a call, or null with *code and *message.
    static std::unique_ptr<LocalCapture> openCapture(const CaptureRequest &request, QString *code,
                                                     QString *message);
};

} // namespace zel::media
