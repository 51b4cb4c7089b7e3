#pragma once

#include "api/rpc/rpc_empty.h"
#include "models/json_read.h"
#include "models/smart_list_type.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace zel {

// What the method wrappers share: one JSON-RPC call to the current site, the
// wire form of texts, and the strict and lenient readers of object lists.

inline Json js(const QString &text)
{
    return Json(text.toStdString());
}

// The "result" of one JSON-RPC call to the current site with the current session.
QCoro::Task<Json> rpcCall(QString method, Json params);
// A call whose reply the client does not read.
QCoro::Task<RpcEmpty> rpcEmptyCall(const char *method, Json params);
// The same, for a call through the REST fallback (it names the reasons it handles).
std::function<QCoro::Task<Json>(QSet<QString>)> rpcCallFor(QString method, Json params);

// The objects of the list under key, in order. The list must be there and
// hold only objects; anything else is a format error (ModelTypeError).
QList<Json> requiredObjects(const Json &result, const char *key, const char *model);
// Lenient: nothing when value is not a list; elements that are not objects skipped.
QList<Json> jsonObjects(const Json &value);

// The names of the related data embedded in returned actors.
Json withParams(std::optional<SmartListType> listType = std::nullopt);

} // namespace zel
