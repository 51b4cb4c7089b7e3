#pragma once

#include "call_media/call_session.h"

#include <QString>
#include <QStringList>

#include <gst/gst.h>

#include <vector>

namespace zel::media {

// A server of the room's list ("stun:host[:port]", "turn:host[:port]
// [?transport=udp|tcp]", "turns:...") as the peer connection element takes
// it: "stun://host:port", "turn://user:password@host:port?transport=...".
// Empty for a scheme it does not take.
QString iceServerUri(const QString &url, const QString &username, const QString &credential);

// The addresses host candidates are gathered on.
QStringList localAddresses();

// Sets up a peer connection's ICE agent: UDP host candidates on the
// machine's addresses, the room's STUN and TURN servers, consent checks, no
// port mapping.
void configureIce(GstElement *webrtc, const std::vector<IceServer> &servers);

} // namespace zel::media
