#pragma once

#include "models/json_read.h"
#include "models/smart_form_change.h"
#include "models/zel_actor.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zel {

// What "actor/filter/list" is asked for.
struct ActorFilter
{
    QString accId;
    std::optional<qint64> formId;
    qint64 limit = 100;
    qint64 offset = 0;
    std::optional<QString> listType;
    std::optional<QString> linkedToActorId;
    std::optional<Json> queryData;
    std::optional<QString> reactionName;
    std::optional<bool> starred;
};

// What "actor/create" is asked for.
struct ActorCreate
{
    QString accId;
    Json data = Json::object();
    QString description;
    qint64 formId = 0;
    std::optional<QString> ref;
    std::optional<SmartFormChange> smartForm;
    QString title;
};

// What "actor/update" is asked for; no data leaves the actor's data as it is.
struct ActorUpdate
{
    QString accId;
    QString actorId;
    std::optional<Json> data;
    QString description;
    std::optional<SmartFormChange> smartForm;
    QString title;
};

// The server calls that bring and write actors; the actor method wrappers implement it.
class ActorSource
{
public:
    virtual ~ActorSource() = default;
    virtual QCoro::Task<std::shared_ptr<ZelActor>> actorGet(QString accId, QString actorId) = 0;
    virtual QCoro::Task<std::shared_ptr<ZelActor>> actorGetByRef(QString accId, qint64 formId,
                                                                 QString ref) = 0;
    virtual QCoro::Task<QList<std::shared_ptr<ZelActor>>> actorsFiltersGet(ActorFilter filter) = 0;
    virtual QCoro::Task<std::shared_ptr<ZelActor>> createActor(ActorCreate create) = 0;
    virtual QCoro::Task<std::shared_ptr<ZelActor>> updateActor(ActorUpdate update) = 0;
};

} // namespace zel
