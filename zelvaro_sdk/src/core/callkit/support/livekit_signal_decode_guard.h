#pragma once

#include "core/callkit/room/room.h"

#include <QString>

namespace zel {

class CallDiagnostics;

// The code of a signal-decode failure, from the lower-cased text: "end-group
// tag", "invalid tag", "truncated", "invalid wire type", "malformed varint",
// "too large", first match wins; otherwise "protobuf_decode".
QString signalDecodeCode(const QString &errorText);

// A failure the room's signal client reports as an undecodable signalling message.
bool isLiveKitSignalDecodeFailure(const RoomError &error);

// The room layer's failure hook: swallows signal-decode failures (counted per
// call, each added to the call diagnostics, the first of a call sent to
// analytics) and hands every other failure to the uncaught-error recorder.
class LiveKitSignalDecodeGuard
{
public:
    static LiveKitSignalDecodeGuard &instance();

    explicit LiveKitSignalDecodeGuard(CallDiagnostics &diagnostics);

    // True when the failure was swallowed.
    bool handle(const RoomError &error);
    // A new call counts from 1 again.
    void startCall() { m_count = 0; }
    int count() const { return m_count; }

    // What a room is given as its failure hook: handle(), else reportUncaught
    // with the source "zone". The guard must outlive the room.
    Room::FailureHook failureHook();
    void install(Room &room) { room.setFailureHook(failureHook()); }

private:
    void report(const RoomError &error, const QString &code, int count);

    CallDiagnostics &m_diagnostics;
    int m_count = 0;
};

} // namespace zel
