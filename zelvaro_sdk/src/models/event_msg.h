#pragma once

#include "models/json_read.h"
#include "models/zel_notification.h"

#include <QString>

#include <optional>

namespace zel {

// The kinds of realtime events; a type word that names none is `undefined`.
enum class EventMsgType {
    appPushTap,
    updateActor,
    viewActor,
    updateAccess,
    createAccess,
    deleteAccess,
    createReaction,
    updateReaction,
    deleteReaction,
    createAttachments,
    sipAccept,
    sipReject,
    sipTranscription,
    readReaction,
    createRequestAccess,
    createEdge,
    deleteEdge,
    notificationCreated,
    notificationRead,
    notificationCleared,
    undefined,
};

QString eventMsgTypeName(EventMsgType type);
// Matched exactly against the value names; anything else is `undefined`.
EventMsgType eventMsgTypeOf(const QString &word);

// One realtime event.
struct EventMsg
{
    EventMsgType type = EventMsgType::undefined;
    Json payload = Json::object();
    std::optional<ZelNotification> notification;
    std::optional<ZelNotifySettings> notifySettings;

    // A server frame. Throws ModelTypeError when a key has the wrong JSON type
    // (a payload that is not an object, a type that is not text).
    static EventMsg fromWsJson(const Json &frame);
};

} // namespace zel
