/*
 * Measures one media track from its raw RTP packets. A packet has its header parsed first, and one
 * that fails is dropped without touching a counter; the rest update the byte, loss, jitter and
 * timing state, and a video payload is also searched for a VP8 key frame size. Decoded audio
 * levels come in by a separate call. One mutex guards this state, so a snapshot shows a single
 * moment. Callers pass the time in milliseconds, and it must come from the same clock throughout.
 */
#include "rtp_track_counters.h"

#include <cmath>

namespace zeldev {

bool parseRtpHeader(const quint8 *data, std::size_t size, RtpHeader *out)
{
    if (size < 12 || (data[0] >> 6) != 2)
        return false;
    const std::size_t csrcs = data[0] & 0x0f;
    std::size_t offset = 12 + 4 * csrcs;
    if (offset > size)
        return false;
    if (data[0] & 0x10) { // header extension: 4 bytes, then its length in words
        if (offset + 4 > size)
            return false;
        // The length counts 32-bit words after the 4-byte extension header: with offset 12 and a
        // length of 2, the payload starts at 12 + 4 + 8 = 24.
        offset += 4 + 4 * ((std::size_t(data[offset + 2]) << 8) | data[offset + 3]);
        if (offset > size)
            return false;
    }
    std::size_t end = size;
    if (data[0] & 0x20) { // padding: its count is the last byte
        const std::size_t pad = data[size - 1];
        // The count includes its own byte, so zero is invalid, and it may not reach back into the
        // header. An empty payload passes.
        if (pad == 0 || offset + pad > size)
            return false;
        end -= pad;
    }
    out->payloadType = data[1] & 0x7f;
    out->marker = data[1] & 0x80;
    out->sequence = quint16((data[2] << 8) | data[3]);
    out->timestamp =
        (quint32(data[4]) << 24) | (quint32(data[5]) << 16) | (quint32(data[6]) << 8) | data[7];
    out->ssrc =
        (quint32(data[8]) << 24) | (quint32(data[9]) << 16) | (quint32(data[10]) << 8) | data[11];
    out->payloadOffset = offset;
    out->payloadSize = end - offset;
    return true;
}

namespace {

// The frame size of a VP8 key frame that starts in this payload (RFC 7741), or false.
bool vp8KeyFrameSize(const quint8 *p, std::size_t n, int *width, int *height)
{
    if (n < 1)
        return false;
    const bool extended = p[0] & 0x80;
    const bool start = p[0] & 0x10;
    const int partition = p[0] & 0x07;
    std::size_t i = 1;
    if (extended) {
        if (i >= n)
            return false;
        const quint8 x = p[i++];
        if (x & 0x80) { // picture id, 7 or 15 bits
            if (i >= n)
                return false;
            i += (p[i] & 0x80) ? 2 : 1;
        }
        if (x & 0x40) // TL0PICIDX
            ++i;
        if (x & 0x30) // TID/KEYIDX
            ++i;
    }
    // The optional descriptor bytes above are skipped without a bounds check because this test
    // covers them before the frame is read. The ten bytes are the frame tag (3), the start code
    // (3) and the two sizes (4).
    if (!start || partition != 0 || i + 10 > n)
        return false;
    const quint8 *f = p + i;
    if (f[0] & 0x01) // inter frame
        return false;
    // The sizes after the start code are little-endian; their top two bits are scaling and are
    // masked off. Bytes 0x80 0x02 give 640.
    if (f[3] != 0x9d || f[4] != 0x01 || f[5] != 0x2a)
        return false;
    *width = ((f[7] << 8) | f[6]) & 0x3fff;
    *height = ((f[9] << 8) | f[8]) & 0x3fff;
    return true;
}

} // namespace

RtpTrackCounters::RtpTrackCounters(bool audio, int clockRate)
    : m_audio(audio)
    , m_clockRate(clockRate > 0 ? clockRate : 90000)
{}

void RtpTrackCounters::addPacket(const quint8 *data, std::size_t size, qint64 arrivalMs)
{
    RtpHeader h;
    if (!parseRtpHeader(data, size, &h))
        return;
    std::lock_guard lock(m_mutex);
    m_bytes += size;
    ++m_packets;
    if (!m_started) {
        m_started = true;
        m_baseSeq = h.sequence;
        m_maxSeq = h.sequence;
        m_lastTimestamp = h.timestamp;
    } else {
        // The 16-bit difference survives a wrap: from 65534 to 1 it is 3, and the smaller number
        // adds a cycle. Zero is a duplicate, 0x8000 or more a late packet; neither moves the
        // maximum.
        const quint16 delta = quint16(h.sequence - m_maxSeq);
        if (delta > 0 && delta < 0x8000) {
            if (h.sequence < m_maxSeq)
                m_cycles += 0x10000;
            m_maxSeq = h.sequence;
        }
    }
    // Interarrival jitter in the track's clock units.
    const qint64 arrival = arrivalMs * m_clockRate / 1000;
    const qint64 transit = arrival - qint64(h.timestamp);
    // The first packet has no earlier transit to compare with. At 90000 Hz, a packet 2 ms later
    // than its timestamp implies gives d = 180 and lifts a jitter of 0 to 11.25.
    if (m_haveTransit) {
        const double d = std::fabs(double(transit - m_lastTransit));
        m_jitter += (d - m_jitter) / 16.0;
    }
    m_lastTransit = transit;
    m_haveTransit = true;
    const qint32 advance = qint32(h.timestamp - m_lastTimestamp);
    // Steps of a second or more add no duration. An advance of 960 at 48000 Hz adds 0.02 s.
    if (m_audio && advance > 0 && advance < m_clockRate)
        m_samplesSeconds += double(advance) / m_clockRate;
    // A reordered packet must not pull the reference back, or the next one would count the same
    // span twice.
    if (advance >= 0)
        m_lastTimestamp = h.timestamp;
    if (!m_audio) {
        int w = 0, hgt = 0;
        if (vp8KeyFrameSize(data + h.payloadOffset, h.payloadSize, &w, &hgt)) {
            m_width = w;
            m_height = hgt;
        }
        if (h.marker)
            m_frameTimes[m_frameCount++ % 64] = arrivalMs;
    }
}

// Within 300 ms the old level fades by 0.7 per call instead of dropping at once: 0.8 followed by
// 0.1 gives 0.56.
void RtpTrackCounters::addLevel(double rms, double seconds, qint64 nowMs)
{
    std::lock_guard lock(m_mutex);
    m_energy += rms * rms * seconds;
    // A short peak hold, so a word is not lost between two polls.
    m_level = std::max(rms, m_levelAtMs >= 0 && nowMs - m_levelAtMs < 300 ? m_level * 0.7 : 0.0);
    m_levelAtMs = nowMs;
}

double RtpTrackCounters::level(qint64 nowMs) const
{
    std::lock_guard lock(m_mutex);
    if (m_levelAtMs < 0 || nowMs - m_levelAtMs > 500)
        return 0;
    return m_level;
}

quint64 RtpTrackCounters::packets() const
{
    std::lock_guard lock(m_mutex);
    return m_packets;
}

Json RtpTrackCounters::snapshot(qint64 nowMs) const
{
    std::lock_guard lock(m_mutex);
    // Packets 65534, 65535, 0 and 1 give 65536 + 1 - 65534 + 1 = 4 expected.
    const qint64 expected = m_started ? qint64(m_cycles + m_maxSeq) - m_baseSeq + 1 : 0;
    // Duplicates count as received and can push the difference below zero, hence the floor.
    const qint64 lost = std::max<qint64>(0, expected - qint64(m_packets));
    const double jitter = m_jitter / m_clockRate;
    if (m_audio)
        return Json{{"kind", "audio"},
                    {"bytes", m_bytes},
                    {"packets", m_packets},
                    {"packetsLost", lost},
                    {"jitter", jitter},
                    {"codec", "audio/opus"},
                    {"totalAudioEnergy", m_energy},
                    {"totalSamplesDuration", m_samplesSeconds}};
    // Frames that ended within the last second.
    int recent = 0;
    // Until 64 frames have ended, just the filled slots of the ring are read; after that the
    // reported rate tops out at 64.
    for (int i = 0; i < std::min(m_frameCount, 64); ++i)
        if (nowMs - m_frameTimes[i] <= 1000)
            ++recent;
    return Json{{"kind", "video"},           {"bytes", m_bytes},      {"packets", m_packets},
                {"packetsLost", lost},       {"jitter", jitter},      {"codec", "video/VP8"},
                {"framesPerSecond", recent}, {"frameWidth", m_width}, {"frameHeight", m_height}};
}

} // namespace zeldev
