// Participants the room knew before: one that joins again under the same
// identity replaces its earlier session, and one whose record changed while
// the room's connection was away is brought up to date with the events that
// would have told of each change, so that whoever follows the room's events
// (raised hands, tiles, subscriptions) sees them too.
#include "core/callkit/room/dev_room.h"

#include "core/callkit/room/dev_room_support.h"
#include "core/callkit/room/participant.h"

#include <QSet>

namespace zel {

using devroom::attributesOf;
using devroom::eventOf;
using devroom::field;

// Takes the participant out of the room before telling anyone, so listeners of the event no longer
// find it there. An identity the room does not know yields null and ends here without an event.
void DevRoom::dropRemote(const QString &identity)
{
    RemoteParticipant *p = takeRemote(identity);
    if (!p)
        return;
    // Deletion waits for the event loop, so the object outlives the emit below and callers still
    // holding the pointer in this call.
    p->deleteLater();
    emitEvent(eventOf(RoomEvent::Type::ParticipantDisconnected, identity));
}

// Compares the server's record with what the participant holds, part by part: metadata,
// attributes, quality, then tracks. Each difference is stored before its event goes out, so a
// listener reads the new value; equal parts stay quiet.
void DevRoom::applyResumedParticipant(RemoteParticipant *p, const Json &j)
{
    const QString identity = p->identity();
    const QString metadata = roomText(j, "metadata");
    if (metadata != p->metadata()) {
        p->applyMetadata(metadata);
        RoomEvent e = eventOf(RoomEvent::Type::ParticipantMetadataUpdated, identity);
        e.metadata = metadata;
        emitEvent(e);
    }
    RoomAttributes changed;
    const RoomAttributes attributes = attributesOf(field(j, "attributes"));
    // The contains test catches a new key whose text is empty, which value() alone would report as
    // equal. Holding a=1, b=2 and given a=1, b=3, c=4, changed becomes b=3, c=4.
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        if (!p->attributes().contains(it.key()) || p->attributes().value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    if (!changed.isEmpty()) {
        p->applyAttributes(changed);
        RoomEvent e = eventOf(RoomEvent::Type::ParticipantAttributesChanged, identity);
        e.attributes = changed;
        emitEvent(e);
    }
    const ConnectionQuality quality = connectionQualityFromWord(roomText(j, "quality"));
    if (quality != p->connectionQuality()) {
        p->applyConnectionQuality(quality);
        RoomEvent e = eventOf(RoomEvent::Type::ConnectionQualityChanged, identity);
        e.quality = quality;
        emitEvent(e);
    }
    const auto trackEvent = [&](RoomEvent::Type type, const TrackPublicationPtr &pub) {
        RoomEvent e = eventOf(type, identity);
        e.sid = pub->sid();
        e.source = pub->source();
        e.kind = pub->kind();
        emitEvent(e);
    };
    // Collects the sids the record lists. Without a tracks array it stays empty, and the last loop
    // then removes every publication.
    QSet<QString> present;
    const Json &tracks = field(j, "tracks");
    if (tracks.is_array()) {
        for (const Json &t : tracks) {
            const QString sid = roomText(t, "sid");
            present.insert(sid);
            const auto pub = p->publication(sid);
            if (!pub) {
                // A track not held yet is added whole, so the mute comparison is skipped.
                addRemotePublication(p, makePublication(identity, t, false));
                continue;
            }
            const bool muted = roomBool(t, "muted");
            if (muted == pub->isMuted())
                continue;
            pub->applyMuted(muted);
            Q_EMIT p->changed();
            trackEvent(muted ? RoomEvent::Type::TrackMuted : RoomEvent::Type::TrackUnmuted, pub);
        }
    }
    for (const TrackPublicationPtr &pub : p->trackPublications()) {
        if (present.contains(pub->sid()))
            continue;
        p->removePublication(pub->sid());
        // Subscription ends before publication, and is announced whether or not the track was
        // subscribed.
        trackEvent(RoomEvent::Type::TrackUnsubscribed, pub);
        trackEvent(RoomEvent::Type::TrackUnpublished, pub);
    }
}

} // namespace zel
