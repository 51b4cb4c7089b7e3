#pragma once

#include "api/api_failure.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace zel {

using Json = nlohmann::ordered_json;

// The reply's text decoded by the charset of its content type: a named charset
// as named, "application/json" without one as UTF-8, anything else as
// Latin-1. None when the bytes are not valid in that charset (or the charset is
// not one the client knows).
std::optional<QString> decodeReplyText(const QByteArray &body, const QByteArray &contentType);

// A reply body as a JSON object, or an RpcException with the reason and
// message of the failure model ("empty_response", "invalid_json",
// "invalid_response", "invalid_content_type"; httpStatusReason when not 2xx).
Json parseJsonObjectResponse(const QByteArray &body, const QByteArray &contentType, int status);

// A JSON value as text: a string as it is, other scalars in their JSON form;
// none for null, objects, lists and absence.
std::optional<QString> jsonText(const Json &object, const char *key);

// The first failing item of a batch reply.
struct BatchRpcError
{
    int index = -1;
    std::optional<QString> method;
    QString reason;
    QString message;

    QString apiMethod() const;
};
std::optional<BatchRpcError> findBatchError(const Json &reply);

// The failure of a REST reply that is not 2xx.
RpcException restFailure(const Json &reply, int status);

// The REST envelope: the object under "data", or the objects of the list
// under "data" in order (items that are not objects dropped). Raise an
// RpcException "invalid_response" without status when "data" has another shape.
Json restData(const Json &reply);
QList<Json> restList(const Json &reply);

// The time left of total after elapsed, but never less than 1 s.
qint64 remainingTimeout(qint64 elapsedMs, qint64 totalMs);

// A JSON text for logs and request bodies; invalid UTF-8 is replaced, never thrown.
QString jsonDump(const Json &value);

} // namespace zel
