#pragma once

#include "api/rpc/rpc_empty.h"
#include "models/json_read.h"
#include "models/zel_reaction.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace zel {

// The reply of "reaction/list".
struct RpcReactionList
{
    QList<ZelReaction> reactions;
    qint64 readTime = 0; // up to when the other users have read the thread

    static RpcReactionList fromJson(const Json &result);
};

// The optional parts of a new reaction.
struct ReactionCreateOptions
{
    std::optional<QString> description;
    std::optional<QString> parentId;
    std::optional<Json> data;
    std::optional<Json> metaInfo;
    std::optional<Json> extra;
    QList<qint64> attachmentIds;
};

// Thread entries of an actor: messages, comments, read marks.
class RpcReaction
{
public:
    QCoro::Task<ZelReaction> create(QString accId, QString rootActorId, ReactionType type,
                                    ReactionCreateOptions options = {});
    QCoro::Task<RpcReactionList> list(QString accId, QString rootActorId, qint64 limit,
                                      qint64 offset);
    // actorId: the reaction's own identifier.
    QCoro::Task<ZelReaction> update(QString accId, QString rootActorId, QString actorId,
                                    QString description);
    QCoro::Task<RpcEmpty> remove(QString accId, QString rootActorId, QString actorId);
    // count: reactions just read; time: creation time of the newest of them (s).
    QCoro::Task<RpcEmpty> readUpdate(QString accId, QString rootActorId, qint64 count, qint64 time);
    // A note on the transcript of the meeting of the call actor `actorId`;
    // REST only, its reply is not read.
    QCoro::Task<> createTranscriptNote(QString actorId, QString text);
};

} // namespace zel
