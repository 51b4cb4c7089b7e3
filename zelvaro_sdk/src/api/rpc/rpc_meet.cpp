/*
 * Each request method packs its arguments into a JSON object, sends it with rpcCall and waits for
 * the reply. The reply then goes to the fromJson of the result type, except in callCreate, which
 * drops it and reports the new call instead. No state is kept between calls, and a failure thrown
 * by the wait leaves the method before anything is parsed or reported.
 */
#include "api/rpc/rpc_meet.h"

#include "api/api_reports.h"
#include "api/rpc/rpc_call.h"

namespace zel {

RpcMeetTokenCreate RpcMeetTokenCreate::fromJson(const Json &result)
{
    return RpcMeetTokenCreate{jr::requiredText(result, "token", "RpcMeetTokenCreate")};
}

RpcUserList RpcUserList::fromJson(const Json &result)
{
    RpcUserList list;
    for (const Json &item : requiredObjects(result, "list", "RpcUserList"))
        list.users.append(ZelUser::fromJson(item));
    return list;
}

RpcMeetTranscriptionList RpcMeetTranscriptionList::fromJson(const Json &result)
{
    RpcMeetTranscriptionList list;
    for (const Json &item : requiredObjects(result, "list", "RpcMeetTranscriptionList"))
        list.transcriptions.append(ZelTranscription::fromJson(item));
    return list;
}

QCoro::Task<RpcMeetTokenCreate> RpcMeet::tokenCreate(QString accId, QString actorId)
{
    auto task = rpcCall(QStringLiteral("meet/token/create"),
                        Json{{"accId", js(accId)}, {"actorId", js(actorId)}});
    const Json result = co_await std::move(task);
    co_return RpcMeetTokenCreate::fromJson(result);
}

QCoro::Task<RpcEmpty> RpcMeet::callCreate(QString accId, QString actorId, qint64 callTo)
{
    // callTo goes out as a JSON number, while the two identifiers pass through js as text.
    auto task = rpcCall(QStringLiteral("meet/call/create"),
                        Json{{"accId", js(accId)}, {"actorId", js(actorId)}, {"callTo", callTo}});
    co_await std::move(task);
    // Reached only when the wait above did not throw, so a failed call is never reported as
    // created.
    ApiReports::current().callCreated();
    co_return RpcEmpty{};
}

QCoro::Task<RpcUserList> RpcMeet::userList(QString accId, QString actorId)
{
    auto task = rpcCall(QStringLiteral("meet/user/list"),
                        Json{{"accId", js(accId)}, {"actorId", js(actorId)}});
    const Json result = co_await std::move(task);
    co_return RpcUserList::fromJson(result);
}

QCoro::Task<RpcMeetTranscriptionList> RpcMeet::transcriptionList(QString accId, QString actorId,
                                                                 qint64 offset)
{
    // The page size is fixed at 100 and the caller chooses just the offset, so successive pages
    // start at 0, 100 and 200.
    auto task = rpcCall(
        QStringLiteral("meet/transcription/list"),
        Json{{"accId", js(accId)}, {"actorId", js(actorId)}, {"limit", 100}, {"offset", offset}});
    const Json result = co_await std::move(task);
    co_return RpcMeetTranscriptionList::fromJson(result);
}

} // namespace zel
