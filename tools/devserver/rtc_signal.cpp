/*
 * Checks the signalling requests of room clients and turns them into an RtcSignal before a peer
 * connection sees them. parseRtcSignal is the entry: it settles the transport, then sends
 * candidates through checkCandidate and descriptions through checkRoomSdp, and last applies the
 * rules that differ between offer and answer. Nothing is shared between calls except compiled
 * patterns and constant lists. Failures put a readable reason in *error and yield false or
 * nullopt, while success leaves *error untouched.
 */
#include "rtc_signal.h"

#include "room_frame.h"

#include <gst/sdp/sdp.h>

#include <QHostAddress>
#include <QRegularExpression>

namespace zeldev {

namespace {

using roomjson::q;

// Counted in UTF-16 units of the QString, so the UTF-8 text handed to the parser may be longer.
constexpr qsizetype kMaxSdp = 64 * 1024;
// One bound for three things: the media sections of a description, the entries of "tracks", and
// sdpMLineIndex, which must therefore lie in 0 to 63.
constexpr int kMaxMedia = 64;
constexpr qsizetype kMaxCandidate = 1024;

// Returns false every time, so a check can store its reason and leave in one statement.
bool fail(QString *error, const QString &why)
{
    *error = why;
    return false;
}

// An attribute of the media or, failing that, of the session.
const char *attribute(const GstSDPMessage *sdp, const GstSDPMedia *media, const char *key)
{
    // The media's own value wins. The fallback is needed because SDP lets ICE credentials,
    // fingerprint and setup stand once at session level for all media. The returned text belongs
    // to the parsed message and dies with it.
    if (const char *v = gst_sdp_media_get_attribute_val(media, key))
        return v;
    return gst_sdp_message_get_attribute_val(sdp, key);
}

} // namespace

// The answer for other types matters: parseRtcSignal treats whatever is neither a candidate nor an
// answer as an offer, so callers should ask here first.
bool isRtcSignalType(const QString &type)
{
    return type == QLatin1String("rtcOffer") || type == QLatin1String("rtcAnswer") ||
           type == QLatin1String("rtcCandidate");
}

// Parses the text with GStreamer and then requires of each media section what a bundled, encrypted
// transport needs. The first failure ends the loop through `ok`, so *error names the earliest
// problem. A description without media sections passes.
bool checkRoomSdp(const QString &text, QString *error)
{
    if (text.isEmpty() || text.size() > kMaxSdp)
        return fail(error, QStringLiteral("the description is empty or too long"));
    if (!text.startsWith(QLatin1String("v=0")))
        return fail(error, QStringLiteral("the description does not start with v=0"));
    const QByteArray utf8 = text.toUtf8();
    GstSDPMessage *sdp = nullptr;
    gst_sdp_message_new(&sdp);
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(utf8.constData()),
                                     guint(utf8.size()), sdp) != GST_SDP_OK) {
        // From gst_sdp_message_new on, each way out has to free the message, this early one
        // included.
        gst_sdp_message_free(sdp);
        return fail(error, QStringLiteral("the description does not parse"));
    }
    bool ok = true;
    QString why;
    const GstSDPOrigin *origin = gst_sdp_message_get_origin(sdp);
    const guint medias = gst_sdp_message_medias_len(sdp);
    if (!origin || !origin->sess_id || !origin->addr) {
        ok = false;
        why = QStringLiteral("the description has no origin");
    } else if (medias > guint(kMaxMedia)) {
        ok = false;
        why = QStringLiteral("the description has too many media");
    }
    for (guint i = 0; ok && i < medias; ++i) {
        const GstSDPMedia *m = gst_sdp_message_get_media(sdp, i);
        const char *media = gst_sdp_media_get_media(m);
        const char *proto = gst_sdp_media_get_proto(m);
        if (!media || (strcmp(media, "audio") != 0 && strcmp(media, "video") != 0)) {
            ok = false;
            why = QStringLiteral("a media section is neither audio nor video");
        } else if (!proto || !strstr(proto, "SAVPF")) {
            ok = false;
            why = QStringLiteral("a media section is not secure RTP");
        } else if (gst_sdp_media_formats_len(m) == 0) {
            ok = false;
            why = QStringLiteral("a media section has no format");
        } else if (!gst_sdp_media_get_attribute_val(m, "mid")) {
            ok = false;
            why = QStringLiteral("a media section has no mid");
        } else if (!attribute(sdp, m, "ice-ufrag") || !attribute(sdp, m, "ice-pwd")) {
            ok = false;
            why = QStringLiteral("a media section has no ICE credentials");
        } else if (!attribute(sdp, m, "fingerprint") || !attribute(sdp, m, "setup")) {
            ok = false;
            why = QStringLiteral("a media section has no DTLS fingerprint or role");
        }
    }
    // The reasons were copied into a QString, so nothing still points into the message when it is
    // freed.
    gst_sdp_message_free(sdp);
    return ok || fail(error, why);
}

bool checkCandidate(const QString &text, QString *address, QString *ufrag, QString *error)
{
    if (text.isEmpty() || text.size() > kMaxCandidate)
        return fail(error, QStringLiteral("the candidate is empty or too long"));
    QString line = text;
    if (line.startsWith(QLatin1String("a=")))
        line = line.mid(2);
    if (!line.startsWith(QLatin1String("candidate:")))
        return fail(error, QStringLiteral("the candidate does not start with candidate:"));
    // After the prefix the fields are, by index: 0 foundation, 1 component, 2 transport, 3
    // priority, 4 address, 5 port, 6 the word "typ", 7 the type, and from 8 on the extensions. The
    // 10 is the length of "candidate:".
    const QStringList t = line.mid(10).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    static const QRegularExpression foundation(QStringLiteral("^[A-Za-z0-9+/]{1,32}$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    bool portOk = false;
    const int port = t.size() > 5 ? t[5].toInt(&portOk) : -1;
    // The size test comes first, so the short-circuit keeps t[0] to t[6] in range, and the closing
    // test for 8 fields makes t[7] valid below. Port 0 is allowed, while 70000 converts to an int
    // but fails the range.
    if (t.size() < 7 || !foundation.match(t[0]).hasMatch() || !digits.match(t[1]).hasMatch() ||
        !digits.match(t[3]).hasMatch() || !portOk || port < 0 || port > 65535 ||
        t[6] != QLatin1String("typ") || t.size() < 8)
        return fail(error, QStringLiteral("the candidate does not parse"));
    const QString transport = t[2].toLower();
    if (transport != QLatin1String("udp") && transport != QLatin1String("tcp"))
        return fail(error, QStringLiteral("the candidate's transport is unknown"));
    static const QStringList types{QStringLiteral("host"), QStringLiteral("srflx"),
                                   QStringLiteral("prflx"), QStringLiteral("relay")};
    if (!types.contains(t[7]))
        return fail(error, QStringLiteral("the candidate's type is unknown"));
    QHostAddress host;
    // Browsers can hide a local address behind an mDNS name, so a name ending in ".local" is
    // accepted where no IP address parses. Other host names are refused.
    if (!host.setAddress(t[4]) && !t[4].endsWith(QLatin1String(".local")))
        return fail(error, QStringLiteral("the candidate's address does not parse"));
    // The rest are name and value pairs.
    if ((t.size() - 8) % 2 != 0)
        return fail(error, QStringLiteral("the candidate's extensions do not pair up"));
    // Cleared first, so a candidate without the extension gives an empty ufrag and not a value
    // left from before. If it is given twice, the last one counts.
    ufrag->clear();
    for (qsizetype i = 8; i + 1 < t.size(); i += 2)
        if (t[i] == QLatin1String("ufrag"))
            *ufrag = t[i + 1];
    *address = t[4];
    return true;
}

std::optional<RtcSignal> parseRtcSignal(const QString &type, const Json &body, QString *error)
{
    RtcSignal out;
    out.transport = q(body, "transport");
    if (out.transport != QLatin1String("publisher") &&
        out.transport != QLatin1String("subscriber")) {
        *error = QStringLiteral("transport must be publisher or subscriber");
        return std::nullopt;
    }
    if (type == QLatin1String("rtcCandidate")) {
        out.kind = RtcSignal::Kind::Candidate;
        out.candidate = q(body, "candidate");
        // The end of a peer's candidates, as a browser signals it: an empty
        // candidate (its index may be null), taken and ignored.
        if (out.candidate.isEmpty() || out.candidate == QLatin1String("a=end-of-candidates") ||
            out.candidate == QLatin1String("end-of-candidates")) {
            // Returns before the index is looked at, since it may be null here. The text is
            // cleared so that all spellings of the end look alike to the caller.
            out.endOfCandidates = true;
            out.candidate.clear();
            return out;
        }
        const auto index = body.find("sdpMLineIndex");
        if (index == body.end() || !index->is_number_integer() || index->get<qint64>() < 0 ||
            index->get<qint64>() >= kMaxMedia) {
            *error = QStringLiteral("sdpMLineIndex must be a small non-negative integer");
            return std::nullopt;
        }
        out.mlineIndex = int(index->get<qint64>());
        if (!checkCandidate(out.candidate, &out.candidateAddress, &out.candidateUfrag, error))
            return std::nullopt;
        return out;
    }
    out.sdp = q(body, "sdp");
    if (!checkRoomSdp(out.sdp, error))
        return std::nullopt;
    // Roles are fixed by direction: the client offers only on "publisher" and answers only on
    // "subscriber". The description has already been checked by now, so a bad one is reported
    // ahead of a wrong transport.
    if (type == QLatin1String("rtcAnswer")) {
        out.kind = RtcSignal::Kind::Answer;
        if (out.transport != QLatin1String("subscriber")) {
            *error = QStringLiteral("only the subscriber transport is answered by the client");
            return std::nullopt;
        }
        return out;
    }
    out.kind = RtcSignal::Kind::Offer;
    if (out.transport != QLatin1String("publisher")) {
        *error = QStringLiteral("only the publisher transport is offered by the client");
        return std::nullopt;
    }
    // The list may be missing, which leaves out.tracks empty, but a null or another type is
    // refused.
    const auto tracks = body.find("tracks");
    if (tracks != body.end()) {
        if (!tracks->is_array() || tracks->size() > std::size_t(kMaxMedia)) {
            *error = QStringLiteral("tracks must be a short array");
            return std::nullopt;
        }
        // The mids are gathered from the raw lines, trimmed because SDP lines end in CR LF:
        // "a=mid:0" gives "0". Each entry must name one of them, so a track can't be tied to a
        // section the offer lacks.
        QStringList mids;
        for (QStringView line : QStringView(out.sdp).split(QLatin1Char('\n')))
            if (line.trimmed().startsWith(QLatin1String("a=mid:")))
                mids << line.trimmed().mid(6).toString();
        for (const Json &t : *tracks) {
            if (!t.is_object()) {
                *error = QStringLiteral("a tracks entry is not an object");
                return std::nullopt;
            }
            const QString sid = q(t, "sid");
            const QString mid = q(t, "mid");
            if (sid.isEmpty() || mid.isEmpty()) {
                *error = QStringLiteral("a tracks entry needs sid and mid");
                return std::nullopt;
            }
            if (!mids.contains(mid)) {
                *error = QStringLiteral("a tracks entry names a mid the offer does not have");
                return std::nullopt;
            }
            out.tracks.append({sid, mid});
        }
    }
    return out;
}

} // namespace zeldev
