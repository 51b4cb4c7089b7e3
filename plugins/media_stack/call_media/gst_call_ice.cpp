// The ICE agents of a call's peer connections: where they gather, which
// servers they use, how they notice a peer that went away.
#include "gst_call_ice.h"

#include <QNetworkInterface>
#include <QUrl>

namespace zel::media {

namespace {

// A peer that stops answering must end in "failed": by default the ICE agent
// only sends keep-alive indications, which expect no answer, so a dead path
// would stay "connected" for ever. With keep-alive checks (every 25 s) that
// go unanswered the transport fails, in about 45 s on loopback.
void watchConsent(GObject *ice)
{
    if (!g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent"))
        return;
    GObject *agent = nullptr;
    g_object_get(ice, "agent", &agent, nullptr);
    if (!agent)
        return;
    GObjectClass *klass = G_OBJECT_GET_CLASS(agent);
    if (g_object_class_find_property(klass, "keepalive-conncheck"))
        g_object_set(agent, "keepalive-conncheck", TRUE, nullptr);
    if (g_object_class_find_property(klass, "stun-max-retransmissions"))
        g_object_set(agent, "stun-max-retransmissions", 3u, nullptr);
    // A client of a media server never needs a port mapping: without this the
    // agent searches the local network for gateways (SSDP) at every call.
    if (g_object_class_find_property(klass, "upnp"))
        g_object_set(agent, "upnp", FALSE, nullptr);
    g_object_unref(agent);
}

void useIceServers(GstElement *webrtc, const std::vector<IceServer> &servers)
{
    bool stunSet = false;
    for (const IceServer &server : servers) {
        for (const QString &url : server.urls) {
            const QString uri = iceServerUri(url, server.username, server.credential);
            if (uri.startsWith(QLatin1String("stun://"))) {
                // The peer connection element takes one STUN server.
                if (!stunSet)
                    g_object_set(webrtc, "stun-server", uri.toUtf8().constData(), nullptr);
                stunSet = true;
            } else if (!uri.isEmpty()) {
                gboolean added = FALSE;
                g_signal_emit_by_name(webrtc, "add-turn-server", uri.toUtf8().constData(), &added);
            }
        }
    }
}

} // namespace

// A server of the room's list ("stun:host[:port]", "turn:host[:port]
// [?transport=udp|tcp]", "turns:...") as the peer connection element takes
// it: "stun://host:port", "turn://user:password@host:port?transport=...".
// Empty for a scheme it does not take.
QString iceServerUri(const QString &url, const QString &username, const QString &credential)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return {};
    const QString scheme = url.left(colon).toLower();
    QString rest = url.mid(colon + 1);
    if (rest.startsWith(QLatin1String("//")))
        rest = rest.mid(2);
    QString query;
    if (const qsizetype q = rest.indexOf(QLatin1Char('?')); q >= 0) {
        query = rest.mid(q);
        rest = rest.left(q);
    }
    if (rest.isEmpty() || rest.contains(QLatin1Char('@')) || rest.contains(QLatin1Char('/')))
        return {};
    const bool bracketed = rest.startsWith(QLatin1Char('['));
    const qsizetype portAt = rest.lastIndexOf(QLatin1Char(':'));
    const bool hasPort = bracketed ? rest.contains(QLatin1String("]:")) : portAt > 0;
    const QString defaultPort =
        scheme == QLatin1String("turns") ? QStringLiteral("5349") : QStringLiteral("3478");
    const QString hostPort = hasPort ? rest : rest + QLatin1Char(':') + defaultPort;
    if (scheme == QLatin1String("stun"))
        return QStringLiteral("stun://") + hostPort;
    if (scheme != QLatin1String("turn") && scheme != QLatin1String("turns"))
        return {};
    const QByteArray user = QUrl::toPercentEncoding(username);
    const QByteArray password = QUrl::toPercentEncoding(credential);
    return scheme + QStringLiteral("://") + QString::fromLatin1(user) + QLatin1Char(':') +
           QString::fromLatin1(password) + QLatin1Char('@') + hostPort + query;
}

// The addresses host candidates are gathered on: every running interface's,
// the loopback one included. The ICE agent's own choice leaves loopback out
// whenever another address exists, yet a media server on this machine (a
// local server, a test) answers only there: checks sent to it from another
// of the machine's addresses never get their answer back to that socket.
// IPv6 link-local addresses need a scope the agent cannot be given.
QStringList localAddresses()
{
    QStringList out;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        for (const QNetworkAddressEntry &entry : i.addressEntries()) {
            const QHostAddress a = entry.ip();
            if (a.isNull() || a.isLinkLocal())
                continue;
            const QString text = a.toString().section(QLatin1Char('%'), 0, 0);
            if (!out.contains(text))
                out << text;
        }
    }
    return out;
}

void configureIce(GstElement *webrtc, const std::vector<IceServer> &servers)
{
    GObject *ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (ice) {
        g_object_set(ice, "ice-tcp", FALSE, nullptr);
        for (const QString &address : localAddresses()) {
            gboolean added = FALSE;
            g_signal_emit_by_name(ice, "add-local-ip-address", address.toUtf8().constData(),
                                  &added);
        }
        watchConsent(ice);
        g_object_unref(ice);
    }
    useIceServers(webrtc, servers);
}

} // namespace zel::media
