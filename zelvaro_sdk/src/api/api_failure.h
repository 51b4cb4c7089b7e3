#pragma once

#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace zel {

// The coarse class of a failure that callers branch on.
enum class ApiFailureKind {
    timeout,
    network,
    unauthorized,
    unsupportedServer,
    server,
    badResponse,
    protocol,
    unknown,
};

QString apiFailureKindName(ApiFailureKind kind);

// The error that led to a failure: the original exception (kept alive while the
// failure lives) with its text form and the name of its type.
struct ErrorCause
{
    std::exception_ptr error;
    QString text;
    QString typeName;

    bool isSet() const { return bool(error) || !text.isEmpty() || !typeName.isEmpty(); }
    static ErrorCause of(std::exception_ptr error);
};

// The text form and the type name of any thrown value.
QString errorText(const std::exception_ptr &error);
QString errorTypeName(const std::exception_ptr &error);

// Every server call either returns its result or throws this. Copies share one
// record, so "the same failure" survives being caught and rethrown by value.
class ApiFailure : public std::exception
{
public:
    ApiFailure(ApiFailureKind kind, QString reason, QString message,
               std::optional<int> httpStatus = std::nullopt, ErrorCause cause = {});

    ApiFailureKind kind() const { return d->kind; }
    const QString &reason() const { return d->reason; }
    const QString &message() const { return d->message; }
    std::optional<int> httpStatus() const { return d->httpStatus; }
    const ErrorCause &cause() const { return d->cause; }
    bool isRpc() const { return d->rpc; }

    // "ApiFailure(kind): reason - message", or "RpcException: reason - message".
    QString toString() const;
    const char *what() const noexcept override { return d->what.constData(); }

    // True when both are the same failure, not merely equal ones.
    bool isSameAs(const ApiFailure &other) const { return d == other.d; }

    // The shared record, for marks that must not keep the failure alive.
    std::weak_ptr<const void> identity() const { return d; }

    // Rethrows with the failure's own type (an RpcException stays one).
    [[noreturn]] void raise() const;

    // An ApiFailure (or RpcException) as it is; anything else wrapped as
    // kind unknown, reason "unknown", its text as message, the error as cause.
    static ApiFailure from(const std::exception_ptr &error);
    static ApiFailure transport(const std::exception_ptr &error, bool isTimeout);
    static ApiFailure transport(const QString &errorText, bool isTimeout);
    static ApiFailureKind kindForReason(const QString &reason,
                                        std::optional<int> httpStatus = std::nullopt);

protected:
    struct Data
    {
        ApiFailureKind kind;
        QString reason;
        QString message;
        std::optional<int> httpStatus;
        ErrorCause cause;
        bool rpc = false;
        QByteArray what;
    };
    void markRpc();
    std::shared_ptr<Data> d;
};

// A failure read from a server reply; it takes its kind from its reason and status.
class RpcException : public ApiFailure
{
public:
    RpcException(QString reason, QString message, std::optional<int> httpStatus = std::nullopt);
    // Another handle on the same failure record.
    explicit RpcException(const ApiFailure &same)
        : ApiFailure(same)
    {}
};

// "notAuthorized" for 401, otherwise "http_" and the status.
QString httpStatusReason(int status);

// The server's reason words the client knows by name.
struct Errs
{
    static inline const QString methodNotFound = QStringLiteral("methodNotFound");
    static inline const QString notAuthorized = QStringLiteral("notAuthorized");
    static inline const QString accessDenied = QStringLiteral("accessDenied");
    static inline const QString notFound = QStringLiteral("notFound");
};

} // namespace zel
