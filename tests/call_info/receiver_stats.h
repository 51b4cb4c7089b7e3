/*
 * Builds audio and video receiver statistics from only the figures a test cares about; fields not
 * passed in keep their defaults, and a video call that names just the bytes describes 30 frames
 * per second at 1280x720.
 */
#pragma once

// Receiver statistics of a remote track, as the room layer reports them.

#include "core/callkit/room/room_types.h"

#include <QString>

inline zel::AudioReceiverStats audio(qint64 lost, qint64 received, double jitter,
                                     const QString &codec)
{
    zel::AudioReceiverStats s;
    s.packetsLost = lost;
    s.packetsReceived = received;
    s.jitter = jitter;
    s.codecMimeType = codec;
    return s;
}

inline zel::VideoReceiverStats video(qint64 bytes, double fps = 30, int width = 1280,
                                     int height = 720)
{
    zel::VideoReceiverStats s;
    s.bytesReceived = bytes;
    s.framesPerSecond = fps;
    s.frameWidth = width;
    s.frameHeight = height;
    return s;
}
