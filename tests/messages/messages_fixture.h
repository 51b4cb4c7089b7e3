/*
 * Builds ready-made records and chat actors in memory from a few arguments, so that a test states
 * only what it checks and leaves the other fields to fixed defaults.
 */
#pragma once

// Records and chats for the message view tests.

#include "message_builder.h"
#include "models/zel_actor.h"
#include "models/zel_reaction.h"

#include <memory>

namespace zeltest {

inline zel::ZelReaction message(const QString &id, qint64 author, qint64 at,
                                zel::ReactionType type = zel::ReactionType::comment,
                                const QString &text = QStringLiteral("Hello"))
{
    zel::ZelReaction r;
    r.id = id;
    r.description = text;
    r.user.id = author;
    // The author id drives the rest of the user: author 3 gets saId 103 and the nick "User 3".
    r.user.saId = 100 + author;
    r.user.nick =
        author == 1 ? QStringLiteral("Alice Martin") : QStringLiteral("User %1").arg(author);
    r.createdAt = at;
    r.updatedAt = at;
    r.type = type;
    // The type is held twice, as the enum and by name in data, so a test that replaces data writes
    // the type again.
    r.data = zel::Json{{"type", zel::reactionTypeName(type).toStdString()}};
    return r;
}

inline zel::Attachment file(const QString &title, const QString &type)
{
    zel::Attachment a;
    a.id = 7;
    a.title = title;
    a.type = type;
    a.bucket = QStringLiteral("files");
    a.fileName = title;
    return a;
}

// A group chat, or the one-to-one chat of users 1 and 2.
inline std::shared_ptr<zel::ZelActor> chatActor(bool p2p)
{
    zel::Json json{{"id", p2p ? "acme-p2p-1-2" : "acme-group"},
                   {"accId", "ws-acme"},
                   {"data", {{"chatType", p2p ? "p2p" : "group"}}}};
    if (p2p)
        json["ref"] = "p2pConversation_1_2";
    return zel::ZelActor::fromJson(json);
}

} // namespace zeltest
