// The dev server's signalling requests and the RTP it forwards: a room client
// frame read as a signalling request, the text alone as a session description
// and as an ICE candidate, and the bytes as an RTP packet (VP8 and Opus).
#include "fuzz_support.h"
#include "room_frame.h"
#include "rtc_signal.h"
#include "rtp_track_counters.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zelfuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    if (const auto frame = zeldev::parseRoomClientFrame(bytes, &error)) {
        if (zeldev::isRtcSignalType(frame->type))
            (void)zeldev::parseRtcSignal(frame->type, frame->body, &error);
    }
    const QString text = QString::fromUtf8(bytes);
    (void)zeldev::checkRoomSdp(text, &error);
    QString address, ufrag;
    (void)zeldev::checkCandidate(text, &address, &ufrag, &error);
    for (const bool audio : {true, false}) {
        zeldev::RtpTrackCounters counters(audio, audio ? 48000 : 90000);
        counters.addPacket(data, size, 1000);
        counters.addPacket(data, size, 1020);
        (void)counters.snapshot(1040).dump();
    }
    return 0;
}
