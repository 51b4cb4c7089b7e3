#pragma once

#include <QString>

#include <optional>

namespace zeldev {

// The forwarding server's side of a publisher's offer, on the description's
// text. The server forwards Opus and VP8 only, with picture loss and full
// intra requests and nothing else of RTCP feedback, and no header extension.

// The offer as the server's peer connection is to see it: each section not
// rejected (port 0) keeps only its Opus or VP8 format, so the answer cannot
// pick another codec. nullopt with the reason when a section has neither.
std::optional<QString> forwardableOffer(const QString &offer, QString *error);

// The answer the publisher gets, made from the server's own: a section the
// offer rejected stays rejected (port 0) and out of the BUNDLE group, and
// only the feedback the server acts on is kept (no generic NACK, no
// retransmission format, no congestion feedback).
QString publisherAnswer(const QString &offer, const QString &answer);

} // namespace zeldev
