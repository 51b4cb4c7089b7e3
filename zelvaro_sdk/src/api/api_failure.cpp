/*
 * Turns thrown values, transport errors and server reasons into failures that share one record
 * between copies. The record holds the kind, the texts, the cause and a mark that tells an RPC
 * failure from a plain one, so the type can be restored after a copy by value has sliced it. The
 * text returned by what() is stored in the record and must be rebuilt when a field it depends on
 * changes. Reasons decide kinds in kindForReason, which the RpcException constructor calls before
 * it sets the mark.
 */
#include "api/api_failure.h"

#include "utils/redact.h"

#include <cxxabi.h>
#include <typeinfo>

namespace zel {

// The unknown case leaves the switch and shares the final return with values outside the
// enumeration.
QString apiFailureKindName(ApiFailureKind kind)
{
    switch (kind) {
    case ApiFailureKind::timeout:
        return QStringLiteral("timeout");
    case ApiFailureKind::network:
        return QStringLiteral("network");
    case ApiFailureKind::unauthorized:
        return QStringLiteral("unauthorized");
    case ApiFailureKind::unsupportedServer:
        return QStringLiteral("unsupportedServer");
    case ApiFailureKind::server:
        return QStringLiteral("server");
    case ApiFailureKind::badResponse:
        return QStringLiteral("badResponse");
    case ApiFailureKind::protocol:
        return QStringLiteral("protocol");
    case ApiFailureKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

namespace {

QString demangle(const char *name)
{
    int status = 0;
    // With a null buffer the function allocates the result with malloc, hence the free below. It
    // returns null on failure, and then the raw name is used; freeing null does nothing.
    char *readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString out = QString::fromLatin1(status == 0 && readable ? readable : name);
    std::free(readable);
    // The type's own name, without its namespaces, is what classifiers compare.
    const int colon = out.lastIndexOf(QLatin1String("::"));
    // For "std::runtime_error" the last "::" is at index 3, so the text from index 5,
    // "runtime_error", is returned. A name without "::" is returned whole.
    return colon >= 0 ? out.mid(colon + 2) : out;
}

} // namespace

QString errorText(const std::exception_ptr &error)
{
    if (!error)
        return {};
    // Rethrowing is the way to reach the value inside an exception_ptr. ApiFailure is caught
    // before its base std::exception, and plain strings have handlers of their own because they do
    // not derive from it.
    try {
        std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        return failure.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (const QString &text) {
        return text;
    } catch (const char *text) {
        return QString::fromUtf8(text);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString errorTypeName(const std::exception_ptr &error)
{
    if (!error)
        return {};
    // The handlers go from the most derived type to the base: RpcException, ApiFailure,
    // std::exception. With a base first, the more specific names would not be reached.
    try {
        std::rethrow_exception(error);
    } catch (const RpcException &) {
        return QStringLiteral("RpcException");
    } catch (const ApiFailure &) {
        return QStringLiteral("ApiFailure");
    } catch (const std::exception &e) {
        // Since std::exception is polymorphic, typeid on the reference gives the type that was
        // thrown, not the type in the handler.
        return demangle(typeid(e).name());
    } catch (const QString &) {
        return QStringLiteral("String");
    } catch (const char *) {
        return QStringLiteral("String");
    } catch (...) {
        // Gives a type only while a handler is active, so it has to be called here. A thrown int
        // yields "int"; an exception without C++ type information yields null and becomes
        // "Object".
        const std::type_info *type = abi::__cxa_current_exception_type();
        return type ? demangle(type->name()) : QStringLiteral("Object");
    }
}

ErrorCause ErrorCause::of(std::exception_ptr error)
{
    ErrorCause cause;
    cause.text = errorText(error);
    cause.typeName = errorTypeName(error);
    // Moved last, as both lines above still read the pointer.
    cause.error = std::move(error);
    return cause;
}

ApiFailure::ApiFailure(ApiFailureKind kind, QString reason, QString message,
                       std::optional<int> httpStatus, ErrorCause cause)
    : d(std::make_shared<Data>())
{
    d->kind = kind;
    d->reason = std::move(reason);
    d->message = std::move(message);
    d->httpStatus = httpStatus;
    d->cause = std::move(cause);
    // Built after the other fields because toString reads them. Keeping the bytes in the record
    // lets what() return a pointer that outlives the call.
    d->what = toString().toUtf8();
}

// The mark sits in the shared record, so copies that exist already change with it. The stored text
// is rebuilt, otherwise what() would keep the "ApiFailure(kind)" form.
void ApiFailure::markRpc()
{
    d->rpc = true;
    d->what = toString().toUtf8();
}

QString ApiFailure::toString() const
{
    if (d->rpc)
        return QLatin1String("RpcException: ") + d->reason + QLatin1String(" - ") + d->message;
    return QLatin1String("ApiFailure(") + apiFailureKindName(d->kind) + QLatin1String("): ") +
           d->reason + QLatin1String(" - ") + d->message;
}

// A throw expression uses the static type, so "throw *this" alone would turn an RpcException held
// as ApiFailure into its base. The copy thrown instead shares the record, and isSameAs still
// holds.
void ApiFailure::raise() const
{
    if (d->rpc) {
        RpcException copy(*this);
        throw copy;
    }
    throw *this;
}

// The pointer must not be null, as std::rethrow_exception requires an exception. Returning by
// value slices an RpcException, but its mark survives in the record and raise brings the type
// back.
ApiFailure ApiFailure::from(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        return failure;
    } catch (...) {
    }
    const ErrorCause cause = ErrorCause::of(error);
    return ApiFailure(ApiFailureKind::unknown, QStringLiteral("unknown"), cause.text, std::nullopt,
                      cause);
}

ApiFailure ApiFailure::transport(const std::exception_ptr &error, bool isTimeout)
{
    const ErrorCause cause = ErrorCause::of(error);
    if (isTimeout)
        return ApiFailure(ApiFailureKind::timeout, QStringLiteral("timeout"),
                          QStringLiteral("Request timed out"), std::nullopt, cause);
    // A transport error can quote the request's address, query and all.
    return ApiFailure(ApiFailureKind::network, QStringLiteral("network"),
                      QLatin1String("Network request failed: ") + redactSecrets(cause.text),
                      std::nullopt, cause);
}

// Wrapping the text in a runtime_error lets both overloads share one path; the cause then has the
// type name "runtime_error".
ApiFailure ApiFailure::transport(const QString &text, bool isTimeout)
{
    return transport(std::make_exception_ptr(std::runtime_error(text.toStdString())), isTimeout);
}

// The order of the tests decides mixed cases. A named reason beats the status, so "notAuthorized"
// with 503 is unauthorized. The status beats the body reasons, so "invalid_json" with 502 is
// server, but with 200 it is badResponse. Anything left, such as "http_404", is protocol.
ApiFailureKind ApiFailure::kindForReason(const QString &reason, std::optional<int> httpStatus)
{
    if (reason == QLatin1String("timeout"))
        return ApiFailureKind::timeout;
    if (reason == QLatin1String("network"))
        return ApiFailureKind::network;
    if (reason == QLatin1String("notAuthorized"))
        return ApiFailureKind::unauthorized;
    if (reason == QLatin1String("serverUnsupported"))
        return ApiFailureKind::unsupportedServer;
    if (reason.startsWith(QLatin1String("http_5")) || (httpStatus && *httpStatus > 499))
        return ApiFailureKind::server;
    if (reason == QLatin1String("empty_response") ||
        reason == QLatin1String("invalid_content_type") ||
        reason == QLatin1String("invalid_json") || reason == QLatin1String("invalid_response"))
        return ApiFailureKind::badResponse;
    return ApiFailureKind::protocol;
}

// The reason is copied, not moved, because it is used in two arguments whose evaluation order is
// unspecified; a move could empty it before kindForReason reads it.
RpcException::RpcException(QString reason, QString message, std::optional<int> httpStatus)
    : ApiFailure(kindForReason(reason, httpStatus), reason, std::move(message), httpStatus)
{
    markRpc();
}

// These words feed kindForReason: 401 leads to unauthorized, 503 gives "http_503" and leads to
// server, and 404 leads to protocol.
QString httpStatusReason(int status)
{
    if (status == 401)
        return QStringLiteral("notAuthorized");
    return QLatin1String("http_") + QString::number(status);
}

} // namespace zel
