/*
 * Cross-wires two sessions so that a description or candidate emitted by one is handed to the
 * other directly inside the callback. Tests call open(), add tracks to alice and call
 * createOffer() on her; the offer goes to bruno and his answer comes back. The remaining helpers
 * measure what bruno plays or shows.
 */
#pragma once

// Two sessions of the call media component in one process: the first one's
// publisher connected to the second one's subscriber through in-memory
// signalling, as the server would relay it, and what the second decodes.
#include "call_media/audio_analysis.h"
#include "call_media/call_media_loader.h"

#include <QColor>
#include <QtTest>

#include <memory>

namespace zeltest {

using namespace zel::media;

inline SessionConfig testConfig()
{
    SessionConfig config;
    config.testDevices = true;
    return config;
}

// Publisher of `from` to subscriber of `to`, as the server would relay it.
struct Link
{
    std::unique_ptr<CallSession> alice;
    std::unique_ptr<CallSession> bruno;
    QStringList errors;
    QStringList remoteTracks; // "<kind>:<mid>" seen by Bruno

    // Returns false if either session could not be created. The callbacks capture this, so a Link
    // must stay at its address once opened.
    bool open(SessionConfig config = testConfig())
    {
        QString error;
        alice = CallMediaLoader::createSession(config, &error);
        bruno = CallMediaLoader::createSession(config, &error);
        if (!alice || !bruno) {
            qWarning() << "no session:" << error;
            return false;
        }
        CallSession::Callbacks a;
        a.localDescription = [this](Transport t, QString type, QString sdp) {
            // A failed check here returns from the lambda only: the description is not forwarded,
            // and the test runs on until one of its own waits or checks ends it.
            QCOMPARE(t, Transport::Publisher);
            QCOMPARE(type, QStringLiteral("offer"));
            QVERIFY(bruno->setRemoteDescription(Transport::Subscriber, type, sdp));
        };
        a.localCandidate = [this](Transport, QString c, int m) {
            bruno->addRemoteCandidate(Transport::Subscriber, c, m);
        };
        a.error = [this](QString m) { errors << m; };
        alice->setCallbacks(a);
        CallSession::Callbacks b;
        b.localDescription = [this](Transport t, QString type, QString sdp) {
            QCOMPARE(t, Transport::Subscriber);
            QVERIFY(alice->setRemoteDescription(Transport::Publisher, type, sdp));
        };
        b.localCandidate = [this](Transport, QString c, int m) {
            alice->addRemoteCandidate(Transport::Publisher, c, m);
        };
        b.remoteTrack = [this](QString mid, QString kind) {
            remoteTracks << kind + QLatin1Char(':') + mid;
        };
        b.error = [this](QString m) { errors << m; };
        bruno->setCallbacks(b);
        return true;
    }

    double heardFrequency(int ms = 500) const
    {
        return dominantFrequency(bruno->recording(ms).samples, CallSession::kSampleRate);
    }
    double heardLevel(int ms = 200) const
    {
        const OutputRecording r = bruno->recording(ms);
        return rmsLevel(r.samples);
    }
    // Before a frame exists this is an invalid colour, which near() rejects, so tests can poll it
    // from the start. A 320x180 frame is read at (160, 90).
    QColor centreOf(const QString &key) const
    {
        const QImage frame = bruno->latestFrame(key);
        return frame.isNull() ? QColor() : frame.pixelColor(frame.width() / 2, frame.height() / 2);
    }
};

// Leaves room for lossy video coding: against pure red, (230, 20, 10) matches, while (215, 0, 0)
// is off by 40 and does not. Without isValid(), a missing frame would pass for black.
inline bool near(const QColor &c, const QColor &want)
{
    return c.isValid() && qAbs(c.red() - want.red()) < 40 && qAbs(c.green() - want.green()) < 40 &&
           qAbs(c.blue() - want.blue()) < 40;
}

} // namespace zeltest
