#pragma once

#include "api/api_failure.h"
#include "api/http/reply_parser.h"
#include "api/http/request_factory.h"
#include "api/http/url_path.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <optional>

class QHttpMultiPart;
class QNetworkAccessManager;

namespace zel {

class Clock;

// Turns a server call into an HTTPS request to the current site and its reply
// into a JSON object or an ApiFailure: JSON-RPC 2.0 calls, legacy REST calls
// and the multipart upload. Only the server method wrappers call it.
class ApiClient
{
public:
    static constexpr qint64 kCallBudgetMs = 20000;
    static constexpr qint64 kUploadBudgetMs = 120000;
    // The largest reply body read as JSON. A larger one, declared by its
    // Content-Length or found while reading, is not read further: the call
    // fails with reason "invalid_response" (or the status's reason).
    // Downloads of files and media do not come through here.
    static constexpr qint64 kMaxReplyBytes = 32 * 1024 * 1024;

    static ApiClient &instance();

    // The "result" object of a JSON-RPC call. site and token address another
    // server with its own session; without them the current ones are used.
    QCoro::Task<Json> jsonRPC(QString method, Json params,
                              std::optional<QString> site = std::nullopt,
                              std::optional<QString> token = std::nullopt);

    // The whole reply object of a 2xx REST reply. path goes after the legacy
    // base "/api/1.0" and must be built from encoded segments. unreadReply: the
    // caller does not read the reply, so a 204 or an empty 2xx body is success
    // (an empty object); a body that is there is read as always.
    QCoro::Task<Json> rest(QString httpMethod, QString path, QString label,
                           std::optional<Json> body = std::nullopt, HttpHeaders headers = {},
                           QueryItems query = {}, bool unreadReply = false);

    // Uploads one local file to the workspace as the multipart part "file".
    QCoro::Task<Json> multipartRequest(QString accId, QString filePath);
    // The media type sent for a file, or none (the part then goes as
    // "application/octet-stream").
    static std::optional<QString> contentTypeFor(const QString &filePath);
    // The file name as it goes into the part's Content-Disposition.
    static QByteArray dispositionFileName(const QString &fileName);

    // The standard headers; without a token the current session's (none when
    // there is no session); an empty token sends no "Authorization".
    QCoro::Task<HttpHeaders> getHeaders(std::optional<QString> token = std::nullopt);

    // Raises the first failing item of a batch reply after reporting it.
    void checkBatchError(const Json &reply);

    void reportApiResult(qint64 durationMs, const QString &host, const QString &method,
                         bool success, std::optional<int> httpStatus = std::nullopt,
                         const QString &reason = {}, const std::exception_ptr &error = {});

    // A fresh HTTP transport without pooled connections (tests that change
    // the trusted certificates).
    void restartTransport();

    // Tests drive time through a manual clock.
    void setClock(Clock *clock);
    Clock &clock() const { return *m_clock; }

private:
    ApiClient();

    struct Exchange
    {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
        bool failed = false;
        bool timedOut = false;
        // The body passed kMaxReplyBytes and was not read to its end.
        bool tooLarge = false;
        QString errorText;
    };
    // Sends and reads the whole reply. wholeBudget: the budget covers the whole
    // exchange; otherwise it bounds the head and the body gets what is left of
    // it, at least 1 s.
    QCoro::Task<Exchange> send(QNetworkRequest request, QByteArray verb, QByteArray body,
                               QHttpMultiPart *multipart, qint64 budgetMs, bool wholeBudget);
    [[noreturn]] void failTransport(const Exchange &exchange, qint64 durationMs,
                                    const QString &host, const QString &label, bool sendEvent);
    [[noreturn]] void failWith(const ApiFailure &failure, qint64 durationMs, const QString &host,
                               const QString &label);
    // Raises the failure of a reply too large to read, if it was one.
    void failIfTooLarge(const Exchange &exchange, qint64 durationMs, const QString &host,
                        const QString &label);

    QNetworkAccessManager *m_network;
    Clock *m_clock;
};

} // namespace zel
