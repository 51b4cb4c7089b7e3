#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

namespace zeldev {

// One server-side peer connection: a pipeline around a webrtcbin with the
// settings both ends of a room agree on (max-bundle, ICE over UDP on one
// address, the loopback one unless the server is told otherwise). Negotiation steps run to
// completion on the calling (Qt) thread; what webrtcbin reports from its own threads (gathered
// candidates) is posted back to the Qt thread before it is emitted.
class WebRtcPeer : public QObject
{
    Q_OBJECT
public:
    // Runs on a streaming thread when the remote side starts sending a stream:
    // link the pad inside `pipeline` there.
    using PadHandler = std::function<void(GstElement *pipeline, GstPad *pad)>;

    // Candidates are gathered on `address` only.
    WebRtcPeer(const QString &label, const QString &address, QObject *parent = nullptr);
    ~WebRtcPeer() override;

    bool start(PadHandler onPad, QString *error);
    GstElement *pipeline() const { return m_pipeline; }
    GstElement *webrtc() const { return m_webrtc; }

    // Applies a remote offer and answers it: the answer's text.
    std::optional<QString> answerOffer(const QString &offer, QString *error);
    // Makes and applies a local offer: its text.
    std::optional<QString> makeOffer(QString *error);
    // Applies the remote answer to the last local offer.
    bool applyAnswer(const QString &answer, QString *error);
    void addCandidate(unsigned mline, const QString &candidate);

    // "new", "connecting", "connected", "disconnected", "failed", "closed".
    QString stateWord() const;
    // The address the other side's media comes from: the remote end of the
    // selected candidate pair; empty before a pair is selected.
    QString remoteAddress() const;
    // Whether a local offer is waiting for its answer.
    bool awaitingAnswer() const;
    // The m-line count of the larger of the local and remote descriptions.
    unsigned mediaCount() const;
    // The m-line count of the local description (the offer awaiting its answer).
    unsigned offeredMediaCount() const;

Q_SIGNALS:
    void candidateGathered(unsigned mline, const QString &candidate);

private:
    static void onIceCandidate(GstElement *webrtc, unsigned mline, char *candidate, void *self);
    static void onPadAdded(GstElement *webrtc, GstPad *pad, void *self);

    QString m_label;
    QString m_address;
    GstElement *m_pipeline = nullptr;
    GstElement *m_webrtc = nullptr;
    PadHandler m_onPad;
};

} // namespace zeldev
