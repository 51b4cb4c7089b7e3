/*
 * Parses a line of a call transcript, with defaults for absent fields, and derives its list
 * identifier by hashing.
 */
#include "models/zel_transcription.h"

#include <QHash>

namespace zel {

ZelTranscription ZelTranscription::fromJson(const Json &json)
{
    static constexpr const char *model = "ZelTranscription";
    ZelTranscription t;
    t.reactionId = jr::strictText(json, "reactionId", {}, model);
    t.userId = jr::lenientInt(json, "userId", -1);
    t.saId = jr::lenientInt(json, "saId", -1);
    t.timestamp = jr::strictInt(json, "timestamp", 0, model);
    t.text = jr::strictText(json, "text", {}, model);
    t.userNick = jr::strictText(json, "userNick", QStringLiteral("User"), model);
    return t;
}

QString ZelTranscription::getID() const
{
    // Nick and `saId` are left out, so lines differing only in those share an identifier. Qt seeds
    // `qHash` per process by default; do not store the result.
    const QString key = reactionId + QString::number(userId) + QString::number(timestamp) + text;
    return QString::number(qHash(key));
}

} // namespace zel
