/*
 * Declares the calls that attach, detach, retitle and page through the files of an actor, each
 * returning a QCoro task for the caller to await.
 */
#pragma once

#include "api/rpc/rpc_empty.h"
#include "models/attachment.h"
#include "models/json_read.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace zel {

// The reply of "attachment/by-actor/list".
struct RpcAttachmentList
{
    QList<Attachment> attachments;

    static RpcAttachmentList fromJson(const Json &result);
};

// Files tied to actors.
class RpcAttachment
{
public:
    QCoro::Task<RpcEmpty> attach(QString accId, QString actorId, QList<qint64> attachmentIds);
    QCoro::Task<RpcEmpty> detach(QString accId, QString actorId, QList<qint64> attachmentIds);
    QCoro::Task<RpcEmpty> update(QString accId, qint64 attachmentId, QString title);
    // Loads one page per call: limit and offset go out unchanged, and the caller advances offset
    // itself.
    QCoro::Task<RpcAttachmentList> list(QString accId, QString actorId, qint64 limit,
                                        qint64 offset);
};

} // namespace zel
