#pragma once

#include "http_message.h"

#include <QList>
#include <QString>

#include <optional>

namespace zeldev {

// One signalling request of a room client's peer connections, checked before
// any of it reaches a peer connection: the JSON shape, the SDP's grammar and
// the parts every room transport needs, and the candidate's grammar.
struct RtcSignal
{
    enum class Kind { Offer, Answer, Candidate };
    struct TrackMid
    {
        QString sid;
        QString mid;
    };
    Kind kind = Kind::Offer;
    QString transport; // "publisher" or "subscriber"
    QString sdp;
    QList<TrackMid> tracks;
    QString candidate;
    int mlineIndex = 0;
    QString candidateAddress;
    QString candidateUfrag;       // the "ufrag" extension, when given
    bool endOfCandidates = false; // an empty candidate: the peer has no more
};

// Whether `type` names a signalling request ("rtcOffer", "rtcAnswer", "rtcCandidate").
bool isRtcSignalType(const QString &type);
// Checks and reads one signalling request; nullopt with the reason in *error.
std::optional<RtcSignal> parseRtcSignal(const QString &type, const Json &body, QString *error);
// Checks the text of a session description a room peer can apply.
bool checkRoomSdp(const QString &sdp, QString *error);
// Checks one ICE candidate line ("candidate:..."); its address and ufrag when it parses.
bool checkCandidate(const QString &candidate, QString *address, QString *ufrag, QString *error);

} // namespace zeldev
