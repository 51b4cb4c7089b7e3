#pragma once
// What the chat's message service reads off records and realtime events, shared
// by its sending and its realtime halves.

#include "models/event_msg.h"
#include "models/json_read.h"
#include "models/zel_reaction.h"

#include <QString>

#include <string>

namespace zel::chat_records {

// The newest messages asked for at once after the socket comes back.
constexpr int kResyncLimit = 30;

// The request id in a record's data without throwing: "" when absent or not text.
// Compared as the stored bytes, since the list is scanned once per event.
inline const std::string *ridBytes(const ZelReaction &reaction)
{
    if (!reaction.data.is_object())
        return nullptr;
    const auto it = reaction.data.find("rid");
    if (it == reaction.data.end() || !it->is_string())
        return nullptr;
    return &it->get_ref<const std::string &>();
}

inline QString ridOf(const ZelReaction &reaction)
{
    const std::string *rid = ridBytes(reaction);
    return rid ? QString::fromStdString(*rid) : QString();
}

inline const Json &modelOf(const EventMsg &event)
{
    const Json *model = jr::find(event.payload, "model");
    if (model == nullptr || !model->is_object())
        throw ModelTypeError(QStringLiteral("EventMsg"), QStringLiteral("model"),
                             QStringLiteral("Map"),
                             model ? jr::typeName(*model) : QStringLiteral("Null"));
    return *model;
}

} // namespace zel::chat_records
