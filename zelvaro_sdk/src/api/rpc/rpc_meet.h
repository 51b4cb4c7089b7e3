#pragma once

#include "api/rpc/rpc_empty.h"
#include "models/json_read.h"
#include "models/zel_transcription.h"
#include "models/zel_user.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace zel {

// The access token of a meeting room; "token" is required.
struct RpcMeetTokenCreate
{
    QString token;

    static RpcMeetTokenCreate fromJson(const Json &result);
};

// Users (or groups, one record each) from a reply's "list".
struct RpcUserList
{
    QList<ZelUser> users;

    static RpcUserList fromJson(const Json &result);
};

struct RpcMeetTranscriptionList
{
    QList<ZelTranscription> transcriptions;

    static RpcMeetTranscriptionList fromJson(const Json &result);
};

// Meeting room token, one-to-one calls, meeting users and stored transcriptions.
class RpcMeet
{
public:
    QCoro::Task<RpcMeetTokenCreate> tokenCreate(QString accId, QString actorId);
    // Sends "call_created" after a successful reply.
    QCoro::Task<RpcEmpty> callCreate(QString accId, QString actorId, qint64 callTo);
    QCoro::Task<RpcUserList> userList(QString accId, QString actorId);
    QCoro::Task<RpcMeetTranscriptionList> transcriptionList(QString accId, QString actorId,
                                                            qint64 offset);
};

} // namespace zel
