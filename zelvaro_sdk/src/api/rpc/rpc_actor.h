/*
 * Declares two layers of actor access. RpcActor takes positional arguments and returns tasks for
 * the parsed replies, and RpcActorSource fits it to the ActorSource interface with its request
 * structs. Both consist of methods alone and keep nothing between calls, so an object can be made
 * for a single call.
 */
#pragma once

#include "api/rpc/actor_source.h"
#include "api/rpc/rpc_empty.h"
#include "models/json_read.h"
#include "models/smart_form_change.h"
#include "models/smart_list_type.h"
#include "models/zel_actor.h"
#include "models/zel_app_settings.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zel {

// The reply of actor lists.
struct RpcActorFilterList
{
    // In the reply's order; empty when the reply's list is.
    QList<std::shared_ptr<ZelActor>> actors;

    // "list" must be a list of objects; each actor is parsed with accId.
    static RpcActorFilterList fromJson(const Json &result, const QString &accId);
};

// Actor reads, writes and lists.
class RpcActor
{
public:
    QCoro::Task<std::shared_ptr<ZelActor>> actorGet(QString accId, QString actorId);
    // The reference is sent together with formId, so the caller needs both to name the actor.
    QCoro::Task<std::shared_ptr<ZelActor>> actorByRefGet(QString accId, qint64 formId, QString ref);
    QCoro::Task<std::shared_ptr<ZelActor>>
    actorCreate(QString accId, qint64 formId, Json data, QString description,
                std::optional<QString> ref, std::optional<SmartFormChange> change, QString title);
    // Only data and change can be left out; title and description need their intended values on
    // every call.
    QCoro::Task<std::shared_ptr<ZelActor>>
    actorUpdate(QString accId, QString actorId, std::optional<Json> data, QString description,
                std::optional<SmartFormChange> change, QString title);
    QCoro::Task<RpcEmpty> actorStarredUpdate(QString accId, QString actorId, bool starred);

    // Members that are not set add no key to the request, so a default FilterOptions filters by
    // nothing.
    struct FilterOptions
    {
        std::optional<QString> reactionName;
        std::optional<QString> linkedToActorId;
        // Unset sends nothing, while false is sent as false.
        std::optional<bool> starred;
    };
    QCoro::Task<RpcActorFilterList> actorFilterList(QString accId, std::optional<qint64> formId,
                                                    qint64 limit, qint64 offset,
                                                    std::optional<SmartListType> listType,
                                                    std::optional<Json> queryData,
                                                    FilterOptions options = {});
    // Has no offset: only the first hits, up to limit, can be read.
    QCoro::Task<RpcActorFilterList> actorSearch(QString accId, std::optional<qint64> formId,
                                                QString query, qint64 limit);
    // The page size is fixed at 100 and offset is passed on unchanged, so the third page starts at
    // 200, not at 2.
    QCoro::Task<RpcActorFilterList> actorFilterListQueryData(QString accId,
                                                             std::optional<qint64> formId,
                                                             qint64 offset, Json queryData);
};

// The actor wrappers as the source of the shared actors.
class RpcActorSource : public ActorSource
{
public:
    QCoro::Task<std::shared_ptr<ZelActor>> actorGet(QString accId, QString actorId) override;
    QCoro::Task<std::shared_ptr<ZelActor>> actorGetByRef(QString accId, qint64 formId,
                                                         QString ref) override;
    // Gives the bare actor list; a listType text that names no known type is ignored.
    QCoro::Task<QList<std::shared_ptr<ZelActor>>> actorsFiltersGet(ActorFilter filter) override;
    QCoro::Task<std::shared_ptr<ZelActor>> createActor(ActorCreate create) override;
    QCoro::Task<std::shared_ptr<ZelActor>> updateActor(ActorUpdate update) override;
};

} // namespace zel
