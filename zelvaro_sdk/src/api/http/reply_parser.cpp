/*
 * Turns reply bytes into text, JSON objects or typed failures, keeping no state between calls. A
 * body is trimmed, decoded by its charset, checked for looking like JSON, parsed with bounded
 * nesting and required to be an object. The batch and REST helpers then pick errors or data out of
 * such an object, checking its shape themselves before reading from it. Outside 2xx a failure
 * takes its reason from the HTTP status, whichever parsing step found the problem.
 */
#include "api/http/reply_parser.h"

#include "utils/bounded_json.h"

#include <QStringDecoder>

#include <algorithm>

namespace zel {

namespace {

// Returns the name in lower case without quotes, or an empty array when there is none: text/html;
// Charset="UTF-8" gives utf-8.
QByteArray charsetOf(const QByteArray &contentType)
{
    for (const QByteArray &param : contentType.split(';')) {
        const QByteArray p = param.trimmed();
        if (p.toLower().startsWith("charset=")) {
            QByteArray name = p.mid(8).trimmed();
            // The size check keeps a lone quote from counting as both the opening and the closing
            // one.
            if (name.size() > 1 && name.startsWith('"') && name.endsWith('"'))
                name = name.mid(1, name.size() - 2);
            return name.toLower();
        }
    }
    return {};
}

// The text names the parsing problem even when the status supplies the reason: an empty 502 reply
// gets httpStatusReason(502) and "Server returned an empty response (HTTP 502)".
RpcException parseFailure(const char *reason, const char *text, int status, bool ok)
{
    const QString message =
        QLatin1String(text) + QLatin1String(" (HTTP ") + QString::number(status) + u')';
    return RpcException(ok ? QString::fromLatin1(reason) : httpStatusReason(status), message,
                        status);
}

} // namespace

std::optional<QString> decodeReplyText(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray charset = charsetOf(contentType);
    if (charset.isEmpty()) {
        if (!contentType.toLower().contains("application/json"))
            return QString::fromLatin1(body);
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8(body);
        if (utf8.hasError())
            return std::nullopt;
        return text;
    }
    // Latin-1 maps every byte to a character, so this branch cannot fail, even for bytes above
    // 0x7F under us-ascii.
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "latin-1" ||
        charset == "us-ascii")
        return QString::fromLatin1(body);
    const std::optional<QStringConverter::Encoding> encoding =
        QStringConverter::encodingForName(charset.constData());
    // The System encoding follows the machine's locale, so the same reply could read differently
    // on two machines; it counts as unknown.
    if (!encoding || *encoding == QStringConverter::System)
        return std::nullopt;
    QStringDecoder decoder(*encoding);
    QString text = decoder(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

Json parseJsonObjectResponse(const QByteArray &body, const QByteArray &contentType, int status)
{
    const bool ok = status >= 200 && status <= 299;
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty())
        throw parseFailure("empty_response", "Server returned an empty response", status, ok);
    const QByteArray type = contentType.toLower();
    const std::optional<QString> text = decodeReplyText(trimmed, contentType);
    // A body starting with a brace is accepted under any content type, such as {"ok":1} sent as
    // text/html. If decoding failed, the raw bytes are tested instead, so a broken JSON object is
    // reported as "invalid_json" and not as a wrong content type.
    const bool looksJson = type.contains("application/json") || type.contains("+json") ||
                           (text ? text->startsWith(u'{') : trimmed.startsWith('{'));
    if (!looksJson)
        throw parseFailure("invalid_content_type", "Server returned a non-JSON response", status,
                           ok);
    // Bytes invalid in their charset are malformed JSON like any other.
    if (!text)
        throw parseFailure("invalid_json", "Server returned malformed JSON", status, ok);
    // Nesting beyond the bound is malformed too: the value could not be copied safely.
    Json value = parseJsonBounded(text->toStdString());
    if (value.is_discarded())
        throw parseFailure("invalid_json", "Server returned malformed JSON", status, ok);
    if (!value.is_object())
        throw parseFailure("invalid_response", "Server response is not a JSON object", status, ok);
    return value;
}

// The number 5 gives "5" and true gives "true". An empty string is returned as text, not as none,
// so a caller's value_or default does not replace it.
std::optional<QString> jsonText(const Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null() || it->is_object() || it->is_array())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// Gives "batch:" plus the method when the item names one, "batch[2]" for a nameless item at index
// 2, and "batch" for index -1, where the reply as a whole is at fault.
QString BatchRpcError::apiMethod() const
{
    if (method && !method->isEmpty())
        return QLatin1String("batch:") + *method;
    if (index < 0)
        return QStringLiteral("batch");
    return QLatin1String("batch[") + QString::number(index) + u']';
}

std::optional<BatchRpcError> findBatchError(const Json &reply)
{
    const auto list = reply.is_object() ? reply.find("list") : reply.end();
    if (!reply.is_object() || list == reply.end() || !list->is_array())
        return BatchRpcError{-1, std::nullopt, QStringLiteral("invalid_response"),
                             QStringLiteral("Batch RPC response has no \"list\" array")};
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json &item = (*list)[i];
        if (!item.is_object())
            return BatchRpcError{int(i), std::nullopt, QStringLiteral("invalid_response"),
                                 QLatin1String("Batch RPC item ") + QString::number(i) +
                                     QLatin1String(" is not an object")};
        const auto error = item.find("error");
        if (error == item.end() || error->is_null())
            continue;
        // An error that is not an object, such as a plain string, still fails the item, but its
        // content is dropped and both reason and message become "internal".
        const Json err = error->is_object() ? *error : Json::object();
        const auto dataIt = err.find("data");
        const Json data = dataIt != err.end() && dataIt->is_object() ? *dataIt : Json::object();
        return BatchRpcError{int(i), jsonText(item, "method"),
                             jsonText(data, "reason").value_or(QStringLiteral("internal")),
                             jsonText(err, "message").value_or(QStringLiteral("internal"))};
    }
    return std::nullopt;
}

// The message is sought in "message", then "error.message", then a scalar "error", and last
// becomes for example "HTTP 503". The reason depends on the status alone.
RpcException restFailure(const Json &reply, int status)
{
    std::optional<QString> message = jsonText(reply, "message");
    // contains() must come first: operator[] on a const object with an absent key is undefined
    // behaviour.
    if (!message && reply.is_object() && reply.contains("error") && reply["error"].is_object())
        message = jsonText(reply["error"], "message");
    if (!message)
        message = jsonText(reply, "error");
    if (!message)
        message = QLatin1String("HTTP ") + QString::number(status);
    return RpcException(httpStatusReason(status), *message, status);
}

Json restData(const Json &reply)
{
    const auto data = reply.is_object() ? reply.find("data") : reply.end();
    if (!reply.is_object() || data == reply.end() || !data->is_object())
        throw RpcException(QStringLiteral("invalid_response"),
                           QStringLiteral("REST response has no \"data\" object"));
    return *data;
}

// An empty list is a valid reply and gives an empty result; a missing or null "data" raises.
QList<Json> restList(const Json &reply)
{
    const auto data = reply.is_object() ? reply.find("data") : reply.end();
    if (!reply.is_object() || data == reply.end() || !data->is_array())
        throw RpcException(QStringLiteral("invalid_response"),
                           QStringLiteral("REST response has no \"data\" list"));
    QList<Json> items;
    for (const Json &item : *data) {
        if (item.is_object())
            items.append(item);
    }
    return items;
}

// With a total of 120000, an elapsed time of 119500 gives 1000 and not 500, and so does one past
// the total.
qint64 remainingTimeout(qint64 elapsedMs, qint64 totalMs)
{
    return std::max<qint64>(totalMs - elapsedMs, 1000);
}

// An indent of -1 keeps the text on one line. The default error handler would throw on invalid
// UTF-8.
QString jsonDump(const Json &value)
{
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace zel
