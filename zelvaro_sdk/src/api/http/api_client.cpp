/*
 * Sends JSON-RPC and REST calls through one network manager and turns each reply into a JSON
 * object or a thrown ApiFailure. A call collects its headers and passes the request to send, which
 * awaits the reply under a time budget and a size limit and returns an Exchange. The caller then
 * tests that Exchange in a fixed order: transport failure, oversized reply, unreadable body,
 * server error, success. Both outcomes go through reportApiResult, where a failure is also logged
 * and shown to the SessionGuard. The manager and the clock are shared by calls that overlap while
 * they are suspended.
 */
#include "api/http/api_client.h"

#include "api/api_reports.h"
#include "api/config.h"
#include "api/http/session_guard.h"
#include "api/http/xid.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/platform.h"

#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <stdexcept>

namespace zel {

namespace {

const QString kSeparator = QString(57, u'-');

// Exchanges whose parameters or replies hold session, confirmation, room or
// push tokens: their log lines carry the method alone.
bool carriesCredentials(const QString &method)
{
    static const QStringList methods{
        QStringLiteral("auth/session/create"), QStringLiteral("auth/account/delete"),
        QStringLiteral("auth/account/delete/confirm"), QStringLiteral("meet/token/create"),
        QStringLiteral("push_token/create")};
    return methods.contains(method);
}

// A reply error that is an HTTP status the server sent, not a transport failure.
bool isStatusError(QNetworkReply::NetworkError error)
{
    // Qt reports HTTP errors as network errors too: 404 arrives as ContentNotFoundError (203) and
    // 500 as InternalServerError (401). Such replies carry a status and often a body that explains
    // the error, so they must reach the parser and not be treated as a lost connection.
    const int code = int(error);
    return (code >= 201 && code <= 299) || code == QNetworkReply::ProtocolInvalidOperationError ||
           (code >= 401 && code <= 499);
}

bool isOk(int status)
{
    return status >= 200 && status <= 299;
}

QString replyText(const QByteArray &body, const QByteArray &contentType)
{
    // A body that cannot be decoded by its content type is shown as UTF-8, so a log line can still
    // be written.
    return decodeReplyText(body, contentType).value_or(QString::fromUtf8(body));
}

} // namespace

ApiClient &ApiClient::instance()
{
    // Created on first use and not destroyed, so no destructor runs after the application object
    // is gone. The network manager belongs to the thread that makes this first call.
    static auto *client = new ApiClient;
    return *client;
}

ApiClient::ApiClient()
    : m_network(new QNetworkAccessManager)
    , m_clock(&Clock::system())
{}

void ApiClient::restartTransport()
{
    // Deletion waits for the event loop, since this may be called from code the old manager is
    // still running. Later requests use the new manager at once.
    m_network->deleteLater();
    m_network = new QNetworkAccessManager;
}

void ApiClient::setClock(Clock *clock)
{
    m_clock = clock ? clock : &Clock::system();
}

// Without an argument the current session is used. A given token wins even when it is empty, and
// then no Authorization header is added. The session is read before the first await, so a sign-in
// or sign-out during the wait does not change this request.
QCoro::Task<HttpHeaders> ApiClient::getHeaders(std::optional<QString> token)
{
    const QString session = token ? *token : Config::sessionToken().value_or(QString());
    auto deviceTask = Config::deviceId();
    const QString device = co_await std::move(deviceTask);
    auto versionTask = Config::getAppVersion();
    const QString version = co_await std::move(versionTask);
    HttpHeaders headers{{"Content-Type", "application/json"},
                        {"X-App-Device-Id", device.toUtf8()},
                        {"X-App-Platform", platformWord().toUtf8()},
                        {"X-App-Version", version.toUtf8()}};
    if (!session.isEmpty())
        headers.append({"Authorization", "Bearer " + session.toUtf8()});
    co_return headers;
}

void ApiClient::reportApiResult(qint64 durationMs, const QString &host, const QString &method,
                                bool success, std::optional<int> httpStatus, const QString &reason,
                                const std::exception_ptr &error)
{
    ApiReports::current().apiResult(durationMs, method, success, error, httpStatus, reason);
    if (!success) {
        // The request has its line; its end has one too, whatever the cause.
        slog().warning(
            QLatin1String("[api-fail ") + host + QLatin1String("] ") + method +
            QLatin1String(": ") + reason +
            (httpStatus ? QLatin1String(" (HTTP ") + QString::number(*httpStatus) + QLatin1Char(')')
                        : QString()) +
            QLatin1String(" after ") + QString::number(durationMs) + QLatin1String(" ms"));
        // The guard sees the reason of every failure reported here, which is how a refused session
        // is noticed whichever kind of call met it.
        SessionGuard::instance().observe(host, method, reason);
    }
}

// Reports the failure and then throws it, so code after a call to this is not reached.
void ApiClient::failWith(const ApiFailure &failure, qint64 durationMs, const QString &host,
                         const QString &label)
{
    // make_exception_ptr stores the static type, so an RPC failure has to be wrapped as
    // RpcException by hand or reports would name it ApiFailure. The wrapper shares the record with
    // the failure thrown below.
    const std::exception_ptr error = failure.isRpc()
                                         ? std::make_exception_ptr(RpcException(failure))
                                         : std::make_exception_ptr(failure);
    reportApiResult(durationMs, host, label, false, failure.httpStatus(), failure.reason(), error);
    failure.raise();
}

void ApiClient::failIfTooLarge(const Exchange &exchange, qint64 durationMs, const QString &host,
                               const QString &label)
{
    if (!exchange.tooLarge)
        return;
    const int status = exchange.status;
    slog().warning(QLatin1String("[api] The reply to ") + label +
                   QLatin1String(" is larger than ") + QString::number(kMaxReplyBytes) +
                   QLatin1String(" bytes; it was not read"));
    // The status picks the reason. A 200 gives "invalid_response" and the kind badResponse, a 503
    // gives "http_503" and the kind server, and a 401 gives "notAuthorized", so the session guard
    // still learns of it although the body was dropped.
    failWith(
        RpcException(isOk(status) ? QStringLiteral("invalid_response") : httpStatusReason(status),
                     QLatin1String("Server response is too large (HTTP ") +
                         QString::number(status) + u')',
                     status),
        durationMs, host, label);
}

void ApiClient::failTransport(const Exchange &exchange, qint64 durationMs, const QString &host,
                              const QString &label, bool sendEvent)
{
    // Reports get this plain error as the cause, while the caller gets the ApiFailure built from
    // it. No status is passed on, even if headers had arrived before the failure.
    const std::exception_ptr cause =
        std::make_exception_ptr(std::runtime_error(exchange.errorText.toStdString()));
    const ApiFailure failure = ApiFailure::transport(cause, exchange.timedOut);
    if (sendEvent)
        ApiReports::current().transportFailed(label, exchange.timedOut);
    reportApiResult(durationMs, host, label, false, std::nullopt, failure.reason(), cause);
    throw failure;
}

// Runs one request to its end and describes the outcome instead of throwing for a failed reply.
// With wholeBudget one timer covers everything; without it, a new timer starts when the headers
// arrive. On timeout or overflow the reply is aborted, which finishes it and wakes the await
// below.
QCoro::Task<ApiClient::Exchange> ApiClient::send(QNetworkRequest request, QByteArray verb,
                                                 QByteArray body, QHttpMultiPart *multipart,
                                                 qint64 budgetMs, bool wholeBudget)
{
    // Held by reference for the whole exchange, so timers are started and cancelled on the same
    // clock even if setClock is called meanwhile. That clock has to outlive the request.
    Clock &clock = *m_clock;
    const qint64 start = clock.monotonicMs();
    QNetworkReply *reply = multipart ? m_network->post(request, multipart)
                                     : m_network->sendCustomRequest(request, verb, body);
    // The parts must live until the upload ends; as a child of the reply they are freed together
    // with it.
    if (multipart)
        multipart->setParent(reply);
    struct Timing
    {
        // Zero means that no timer is pending. expire resets it, so a timer that has fired is not
        // cancelled afterwards.
        Clock::TimerId timer = 0;
        bool timedOut = false;
        bool headSeen = false;
        bool tooLarge = false;
        QByteArray body;
    };
    // Shared ownership keeps this valid for the handlers and the queued abort, which may outlive
    // the coroutine's own frame.
    auto timing = std::make_shared<Timing>();
    const QPointer<QNetworkReply> guard(reply);
    // The body is taken as it arrives, so that no more than the limit is ever
    // held: a reply that declares or brings more is cut off. The cut comes
    // from the event loop, not from inside the reply's own signal.
    const auto refuse = [guard, timing] {
        timing->tooLarge = true;
        timing->body.clear();
        QMetaObject::invokeMethod(
            guard.data(),
            [guard] {
                if (guard)
                    guard->abort();
            },
            Qt::QueuedConnection);
    };
    const auto takeBody = [guard, timing, refuse] {
        // Once a reply is refused nothing more is read, so the cleared body stays empty while the
        // queued abort is on its way.
        if (!guard || timing->tooLarge || !guard->isOpen())
            return;
        // Reads at most one byte past the limit, which is enough to prove an overflow. With a
        // limit of 10 and 8 bytes held, it asks for up to 3; reaching 11 refuses the reply, while
        // exactly 10 is accepted.
        timing->body += guard->read(kMaxReplyBytes + 1 - timing->body.size());
        if (timing->body.size() > kMaxReplyBytes)
            refuse();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [guard, timing, refuse] {
        const QVariant length = guard->header(QNetworkRequest::ContentLengthHeader);
        // A declared length above the limit ends the exchange before the body is collected. A
        // missing or wrong length is covered by the count in takeBody.
        if (!timing->tooLarge && length.isValid() && length.toLongLong() > kMaxReplyBytes)
            refuse();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, takeBody);
    const auto expire = [guard, timing] {
        timing->timer = 0;
        timing->timedOut = true;
        if (guard)
            guard->abort();
    };
    timing->timer = clock.startTimer(budgetMs, expire);
    if (!wholeBudget) {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                         [&clock, timing, start, budgetMs, expire] {
                             // The signal can come more than once, and only the first one may
                             // restart the timer; otherwise repeated header changes would keep
                             // extending the wait. After a timeout or a refusal there is nothing
                             // left to time.
                             if (timing->headSeen || timing->timedOut || timing->tooLarge)
                                 return;
                             timing->headSeen = true;
                             clock.cancelTimer(timing->timer);
                             // The new time is worked out from what has passed since the start and
                             // the budget, not from the budget alone.
                             timing->timer = clock.startTimer(
                                 remainingTimeout(clock.monotonicMs() - start, budgetMs), expire);
                         });
    }
    if (!reply->isFinished())
        co_await reply;
    // Cancelled as soon as the reply is done, so that expire cannot mark a finished exchange as
    // timed out.
    if (timing->timer)
        clock.cancelTimer(timing->timer);
    // Collects bytes that no readyRead delivered. It must come before the fields are copied, as it
    // can still add to the body or find it too large.
    takeBody();
    Exchange exchange;
    exchange.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    exchange.body = std::move(timing->body);
    exchange.contentType = reply->rawHeader("Content-Type");
    exchange.timedOut = timing->timedOut;
    // An oversized reply counts as a server answer only if a status was received. Without one it
    // falls into the transport failures below.
    exchange.tooLarge = timing->tooLarge && exchange.status != 0;
    const QNetworkReply::NetworkError error = reply->error();
    if (exchange.tooLarge) {
        // HTTP error statuses are left out by isStatusError, so a 404 keeps failed at false and
        // its body goes back to the caller. A connection lost midway is a failure even after a
        // 200.
        exchange.body.clear();
    } else if (exchange.timedOut || exchange.status == 0 ||
               (error != QNetworkReply::NoError && !isStatusError(error))) {
        exchange.failed = true;
        exchange.errorText = reply->errorString();
    }
    reply->deleteLater();
    co_return exchange;
}

// Returns the "result" object of the reply, and throws for anything else. The parameters are taken
// by value because the coroutine uses them after suspending, when the caller's arguments may be
// gone.
QCoro::Task<Json> ApiClient::jsonRPC(QString method, Json params, std::optional<QString> site,
                                     std::optional<QString> token)
{
    const QUrl url(Config::apiRPC(site));
    const QString host = url.host();
    // An explicit token belongs to the explicit site; the current one to the current site.
    const QString tokenSite = token && site ? *site : Config::apiCurrentUrl();
    auto headersTask = getHeaders(token);
    const HttpHeaders headers = co_await std::move(headersTask);

    Json request = Json::object();
    request["jsonrpc"] = "2.0";
    request["id"] = newXid().toStdString();
    request["method"] = method.toStdString();
    // Null parameters are sent as an empty object, so the field is present in the request either
    // way.
    request["params"] = params.is_null() ? Json::object() : std::move(params);
    const QString body = jsonDump(request);
    const bool secret = carriesCredentials(method);

    slog().info(kSeparator);
    slog().info(QLatin1String("[rpc-req ") + host + QLatin1String("] ") + method +
                (secret ? QString() : QLatin1String(": ") + body));
    const qint64 start = m_clock->monotonicMs();
    auto sendTask = send(RequestFactory::instance().build(url, headers, tokenSite), "POST",
                         body.toUtf8(), nullptr, kCallBudgetMs, true);
    const Exchange exchange = co_await std::move(sendTask);
    const qint64 elapsed = m_clock->monotonicMs() - start;
    // Transport problems come first, because a failed exchange may have no status and only part of
    // a body.
    if (exchange.failed)
        failTransport(exchange, elapsed, host, method, true);
    failIfTooLarge(exchange, elapsed, host, method);

    slog().info(QLatin1String("[rpc-res] ") + method +
                (secret ? QString()
                        : QLatin1String(": ") + replyText(exchange.body, exchange.contentType)));
    slog().info(kSeparator);

    const int status = exchange.status;
    Json reply;
    try {
        reply = parseJsonObjectResponse(exchange.body, exchange.contentType, status);
    } catch (const RpcException &failure) {
        failWith(failure, elapsed, host, method);
    }
    const auto error = reply.find("error");
    // An "error" field that is null counts as no error. Success needs both a 2xx status and no
    // error, since a server may answer 200 and still report a failed call.
    const bool hasError = error != reply.end() && !error->is_null();
    if (isOk(status) && !hasError) {
        const auto result = reply.find("result");
        // A missing, null or non-object result fails with "invalid_response", so callers can rely
        // on getting an object.
        if (result != reply.end() && result->is_object()) {
            reportApiResult(elapsed, host, method, true, status);
            co_return Json(*result);
        }
        failWith(RpcException(QStringLiteral("invalid_response"),
                              QLatin1String("RPC result for ") + method +
                                  QLatin1String(" is not an object"),
                              status),
                 elapsed, host, method);
    }
    // An error of another shape, such as a plain string, still fails the call but is read as an
    // empty object, so the defaults below apply.
    const Json err = hasError && error->is_object() ? *error : Json::object();
    const auto dataIt = err.find("data");
    const Json data = dataIt != err.end() && dataIt->is_object() ? *dataIt : Json::object();
    const QString message = jsonText(err, "message").value_or(QStringLiteral("internal"));
    // The server's own reason is preferred. A 200 whose error data has the reason "accessDenied"
    // keeps that word; a 500 without a reason becomes "http_500"; a 2xx without one becomes
    // "internal".
    const QString reason =
        jsonText(data, "reason")
            .value_or(isOk(status) ? QStringLiteral("internal") : httpStatusReason(status));
    failWith(RpcException(reason, message, status), elapsed, host, method);
}

// Sends a call to the older address tree and returns the whole reply object, not a "result" field.
// The label, prefixed with "rest:", names the call in reports and failure lines, so the path with
// its identifiers is not used for that.
QCoro::Task<Json> ApiClient::rest(QString httpMethod, QString path, QString label,
                                  std::optional<Json> body, HttpHeaders headers, QueryItems query,
                                  bool unreadReply)
{
    const QUrl url = withMergedQuery(QUrl(Config::apiOld(path)), query);
    const QString host = url.host();
    const QString callLabel = QLatin1String("rest:") + label;
    auto headersTask = getHeaders();
    HttpHeaders all = co_await std::move(headersTask);
    for (const auto &extra : headers) {
        // Earlier headers of the same name are removed first, ignoring case as HTTP does. An extra
        // "content-type" therefore replaces the default "Content-Type" instead of being sent
        // beside it.
        all.removeIf(
            [&](const auto &h) { return h.first.compare(extra.first, Qt::CaseInsensitive) == 0; });
        all.append(extra);
    }
    // The word "null" is for the log line; a call without a body sends no bytes.
    const QString bodyText = body ? jsonDump(*body) : QStringLiteral("null");

    slog().info(kSeparator);
    // Only the path is logged, so values in the query stay out of this line.
    slog().info(QLatin1String("[rest-req ") + host + QLatin1String("] ") + httpMethod + u' ' +
                url.path(QUrl::FullyEncoded) + QLatin1String(": ") + bodyText);
    const qint64 start = m_clock->monotonicMs();
    auto sendTask = send(RequestFactory::instance().build(url, all, Config::apiCurrentUrl()),
                         httpMethod.toLatin1(), body ? bodyText.toUtf8() : QByteArray(), nullptr,
                         kCallBudgetMs, false);
    const Exchange exchange = co_await std::move(sendTask);
    const qint64 elapsed = m_clock->monotonicMs() - start;
    if (exchange.failed)
        failTransport(exchange, elapsed, host, callLabel, true);
    failIfTooLarge(exchange, elapsed, host, callLabel);

    slog().info(QLatin1String("[rest-res] ") + QString::number(exchange.status) +
                QLatin1String(": ") + replyText(exchange.body, exchange.contentType));
    slog().info(kSeparator);

    // A caller that does not read the reply accepts 204 or a blank body as success and gets an
    // empty object. For other callers a blank body goes to the parser like any other. An error
    // status does not take this way out, so it is still reported as a failure.
    if (unreadReply && isOk(exchange.status) &&
        (exchange.status == 204 || exchange.body.trimmed().isEmpty())) {
        reportApiResult(elapsed, host, callLabel, true, exchange.status);
        co_return Json::object();
    }
    Json reply;
    try {
        reply = parseJsonObjectResponse(exchange.body, exchange.contentType, exchange.status);
    } catch (const RpcException &failure) {
        failWith(failure, elapsed, host, callLabel);
    }
    // Tested after parsing, because restFailure takes its details from the parsed object. A body
    // that cannot be parsed has already failed above.
    if (!isOk(exchange.status))
        failWith(restFailure(reply, exchange.status), elapsed, host, callLabel);
    reportApiResult(elapsed, host, callLabel, true, exchange.status);
    co_return reply;
}

// Looks for a failed call inside a batch reply whose own exchange succeeded, and throws the one
// that findBatchError picks. The batch was already timed and reported as a whole, so this failure
// is reported with a duration of 0 and no HTTP status, and its kind comes from the reason alone.
void ApiClient::checkBatchError(const Json &reply)
{
    const std::optional<BatchRpcError> failing = findBatchError(reply);
    if (!failing)
        return;
    const RpcException failure(failing->reason, failing->message);
    failWith(failure, 0, QUrl(Config::apiRPC()).host(), failing->apiMethod());
}

} // namespace zel
