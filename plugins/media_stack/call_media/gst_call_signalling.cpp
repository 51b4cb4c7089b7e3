// The negotiation of the call session's two peer connections: offers,
// answers, candidates and their states.
#include "gst_call_session.h"

#include "gst_helpers.h"

#include <QMutexLocker>
#include <QStringList>

#include <gst/sdp/sdp.h>

namespace zel::media {

// The mid of every track's transceiver: its own once negotiated, else the
// one the local offer gave its media section.
void GstCallSession::readMids(const QString &sdp)
{
    // Splitting on the "m=" line start and dropping the first piece, the session part, makes a
    // position in sectionMids equal the media line index. An offer with two sections of mids "0"
    // and "1" gives ["0", "1"]. A section without an "a=mid:" line still adds an empty string, so
    // the later ones keep their places.
    QStringList sectionMids;
    for (const QString &section : sdp.split(QStringLiteral("\r\nm=")).mid(1)) {
        QString mid;
        for (const QString &line : section.split(QStringLiteral("\r\n")))
            if (line.startsWith(QLatin1String("a=mid:")))
                mid = line.mid(6).trimmed();
        sectionMids << mid;
    }
    // Before the first answer a transceiver knows neither its mid nor its
    // media line; the offer lists the transceivers in webrtcbin's order.
    QList<GstWebRTCRTPTransceiver *> order;
    // The signal returns an array the caller must release. It is kept until the loop over the
    // tracks is done, since order holds its bare pointers and only compares them.
    GArray *all = nullptr;
    g_signal_emit_by_name(m_pub, "get-transceivers", &all);
    if (all) {
        for (guint i = 0; i < all->len; ++i)
            order << g_array_index(all, GstWebRTCRTPTransceiver *, i);
    }
    // Starting from the mids already known lets a track that yields none this time keep its
    // earlier one. m_lock is released while webrtcbin is queried and taken again only to store the
    // result.
    QHash<int, QString> mids;
    {
        QMutexLocker lock(&m_lock);
        mids = m_mids;
    }
    for (auto it = m_tracks.cbegin(); it != m_tracks.cend(); ++it) {
        GstWebRTCRTPTransceiver *transceiver = nullptr;
        g_object_get(it->webrtcPad, "transceiver", &transceiver, nullptr);
        if (!transceiver)
            continue;
        gchar *mid = nullptr;
        guint mline = G_MAXUINT;
        g_object_get(transceiver, "mid", &mid, "mlineindex", &mline, nullptr);
        QString value = QString::fromUtf8(mid);
        // G_MAXUINT stands for "no media line yet". A transceiver that is not in the list makes
        // indexOf return -1, which becomes G_MAXUINT again as a guint, so the bounds check below
        // fails and no mid is stored.
        if (value.isEmpty() && mline == G_MAXUINT)
            mline = guint(order.indexOf(transceiver));
        if (value.isEmpty() && mline < guint(sectionMids.size()))
            value = sectionMids.at(int(mline));
        if (!value.isEmpty())
            mids.insert(it.key(), value);
        g_free(mid);
        gst_object_unref(transceiver);
    }
    if (all)
        g_array_unref(all);
    QMutexLocker lock(&m_lock);
    m_mids = mids;
}

// Only starts the work: webrtcbin replies through the promise, on a thread of its own. An offer
// goes on to describe(), which sets it locally and then reports it; a promise that ends without
// one is reported through the error callback.
void GstCallSession::createOffer()
{
    auto *target = new PromiseTarget{this, Transport::Publisher};
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *p, gpointer data) {
            auto *t = static_cast<PromiseTarget *>(data);
            GstWebRTCSessionDescription *offer = nullptr;
            if (gst_promise_wait(p) == GST_PROMISE_RESULT_REPLIED) {
                // The reply belongs to the promise, but gst_structure_get hands out a copy of the
                // boxed description, so the offer outlives the unref below.
                if (const GstStructure *reply = gst_promise_get_reply(p))
                    gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer,
                                      nullptr);
            }
            gst_promise_unref(p);
            if (offer)
                t->session->describe(Transport::Publisher, offer);
            else
                t->session->post([s = t->session] {
                    if (s->m_callbacks.error)
                        s->m_callbacks.error(
                            QStringLiteral("The publisher could not make an offer"));
                });
        },
        target, [](gpointer data) { delete static_cast<PromiseTarget *>(data); });
    g_signal_emit_by_name(m_pub, "create-offer", nullptr, promise);
}

// A description made here: set it as the local one, then hand its text to the
// caller once set (the transceivers know their mids by then).
void GstCallSession::describe(Transport transport, GstWebRTCSessionDescription *desc)
{
    // Takes over desc, which is freed at the end, so its text is copied out first. Two paths lead
    // here: the publisher's offer from createOffer() and the subscriber's answer from
    // setRemoteDescription().
    gchar *text = gst_sdp_message_as_text(desc->sdp);
    const QString sdp = QString::fromUtf8(text);
    g_free(text);
    const QString type = desc->type == GST_WEBRTC_SDP_TYPE_OFFER ? QStringLiteral("offer")
                                                                 : QStringLiteral("answer");
    struct Described
    {
        GstCallSession *session;
        Transport transport;
        QString type;
        QString sdp;
    };
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *p, gpointer data) {
            auto *d = static_cast<Described *>(data);
            gst_promise_unref(p);
            GstCallSession *s = d->session;
            // The strings are copied into the posted call, since Described dies with the promise.
            // For the publisher the mids are read before the callback, so m_mids is up to date
            // when the caller gets the description; the subscriber is skipped because the tracks
            // hang on the publisher.
            s->post([s, transport = d->transport, type = d->type, sdp = d->sdp] {
                if (transport == Transport::Publisher)
                    s->readMids(sdp);
                if (s->m_callbacks.localDescription)
                    s->m_callbacks.localDescription(transport, type, sdp);
            });
        },
        new Described{this, transport, type, sdp},
        [](gpointer data) { delete static_cast<Described *>(data); });
    g_signal_emit_by_name(webrtc(transport), "set-local-description", desc, promise);
    gst_webrtc_session_description_free(desc);
}

bool GstCallSession::setRemoteDescription(Transport transport, const QString &type,
                                          const QString &sdp)
{
    // True means that the text was parsed and handed to webrtcbin, not that it has been applied,
    // which happens later. Other SDP types, such as "pranswer" or "rollback", are refused.
    const bool offer = type == QLatin1String("offer");
    if (!offer && type != QLatin1String("answer"))
        return false;
    // The subscriber only takes offers; the publisher only answers to its own
    // (with no media when it offered none: a participant who only listens).
    if ((transport == Transport::Subscriber) != offer)
        return false;
    if (!sdp.startsWith(QLatin1String("v=0")))
        return false;
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new(&message);
    const QByteArray bytes = sdp.toUtf8();
    // Until a session description wraps it, the message is owned here and must be freed on
    // refusal. An offer without media sections is refused too, as there would be nothing to
    // answer.
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(bytes.constData()),
                                     guint(bytes.size()), message) != GST_SDP_OK ||
        (offer && gst_sdp_message_medias_len(message) == 0)) {
        gst_sdp_message_free(message);
        return false;
    }
    // The new description takes ownership of message, so from here on only desc is freed.
    GstWebRTCSessionDescription *desc = gst_webrtc_session_description_new(
        offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, message);
    // An answer ends the exchange, so it needs no promise; an offer gets one that leads on to
    // create-answer.
    GstPromise *promise = nullptr;
    if (offer) {
        // Once the offer is set, answer it.
        promise = gst_promise_new_with_change_func(
            [](GstPromise *p, gpointer data) {
                auto *self = static_cast<GstCallSession *>(data);
                gst_promise_unref(p);
                // The answer can only be made once the remote offer is in place, so it is
                // requested from inside the first promise's callback. Both promises carry the bare
                // session pointer with no destroy notify, because they do not own it.
                GstPromise *answer = gst_promise_new_with_change_func(
                    [](GstPromise *p2, gpointer data2) {
                        auto *s = static_cast<GstCallSession *>(data2);
                        GstWebRTCSessionDescription *desc2 = nullptr;
                        if (gst_promise_wait(p2) == GST_PROMISE_RESULT_REPLIED) {
                            if (const GstStructure *reply = gst_promise_get_reply(p2))
                                gst_structure_get(reply, "answer",
                                                  GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc2,
                                                  nullptr);
                        }
                        gst_promise_unref(p2);
                        if (desc2)
                            s->describe(Transport::Subscriber, desc2);
                        else
                            s->post([s] {
                                if (s->m_callbacks.error)
                                    s->m_callbacks.error(
                                        QStringLiteral("The subscriber could not answer"));
                            });
                    },
                    self, nullptr);
                g_signal_emit_by_name(self->m_sub, "create-answer", nullptr, answer);
            },
            this, nullptr);
    }
    g_signal_emit_by_name(webrtc(transport), "set-remote-description", desc, promise);
    gst_webrtc_session_description_free(desc);
    return true;
}

bool GstCallSession::addRemoteCandidate(Transport transport, const QString &candidate,
                                        int sdpMLineIndex)
{
    // Accepts the line with or without its SDP "a=" prefix and passes it on without. An empty
    // candidate, which some peers send to mark the end of gathering, fails the check below and
    // returns false.
    QString c = candidate;
    if (c.startsWith(QLatin1String("a=")))
        c = c.mid(2);
    // "candidate:<foundation> <component> <transport> <priority> <address> <port> typ <type>"
    const QStringList parts = c.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "candidate:<foundation>" counts as one part, which puts the port at index 5 and "typ" at 6;
    // extensions after the type do not move them. The index is checked before its cast to guint,
    // where -1 would turn into a huge media line.
    if (!c.startsWith(QLatin1String("candidate:")) || parts.size() < 8 ||
        parts.at(6) != QLatin1String("typ") || sdpMLineIndex < 0 || sdpMLineIndex > 1024)
        return false;
    bool portOk = false;
    const int port = parts.at(5).toInt(&portOk);
    if (!portOk || port <= 0 || port > 65535)
        return false;
    // The temporary byte array lives until the end of this statement, so the pointer stays valid
    // for the whole emission.
    g_signal_emit_by_name(webrtc(transport), "add-ice-candidate", guint(sdpMLineIndex),
                          c.toUtf8().constData());
    return true;
}

// Returns the enum value's GLib nick, such as "stable" or "have-local-offer".
QString GstCallSession::signalingState(Transport transport) const
{
    return enumNick(G_OBJECT(webrtc(transport)), "signaling-state");
}

QString GstCallSession::connectionState(Transport transport) const
{
    return enumNick(G_OBJECT(webrtc(transport)), "connection-state");
}

// Serves both peer connections, so the emitting element tells which transport the candidate is
// for. The string is only lent for the duration of the signal and is copied before the call is
// posted.
void GstCallSession::onIceCandidate(GstElement *w, guint mline, gchar *candidate, gpointer data)
{
    auto *self = static_cast<GstCallSession *>(data);
    const Transport t = w == self->m_pub ? Transport::Publisher : Transport::Subscriber;
    const QString text = QString::fromUtf8(candidate);
    self->post([self, t, text, mline] {
        if (self->m_callbacks.localCandidate)
            self->m_callbacks.localCandidate(t, text, int(mline));
    });
}

void GstCallSession::onConnectionState(GObject *w, GParamSpec *, gpointer data)
{
    auto *self = static_cast<GstCallSession *>(data);
    const Transport t =
        GST_ELEMENT(w) == self->m_pub ? Transport::Publisher : Transport::Subscriber;
    // webrtcbin 1.22 does not always carry a failed ICE transport into its
    // connection state: either failing counts.
    QString state = enumNick(w, "connection-state");
    // For example, a connection state of "connecting" with an ICE state of "failed" is reported as
    // "failed". Both are read here, at the time of the notification, and the result travels by
    // value.
    if (enumNick(w, "ice-connection-state") == QLatin1String("failed"))
        state = QStringLiteral("failed");
    self->post([self, t, state] {
        if (self->m_callbacks.connectionState)
            self->m_callbacks.connectionState(t, state);
    });
}

} // namespace zel::media
