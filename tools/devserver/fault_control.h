#pragma once

#include "http_message.h"

#include <QList>
#include <QString>

#include <optional>

namespace zeldev {

// One fault that a test asks for. `match` names a JSON-RPC method (also an
// item of a batch, for the mode "rpcError"), or the start of "METHOD /path" or
// of the path for any other request, or "*" for every request.
struct FaultRule
{
    QString match;
    // "stall": never answer; "status": answer the HTTP status; "rpcError":
    // answer 200 with a JSON-RPC error; "cut": drop the connection half-way
    // through the body; "stallBody": send the head and half of the body, then
    // nothing more; "malformed": 200 with broken JSON; "delay": answer
    // normally after delayMs; "late": run the method at once and send its
    // answer after delayMs (its realtime pushes go out before the answer);
    // "slow": answer normally, a body from disk at bytesPerSecond; "hold":
    // answer normally once the test releases the held requests; "endless":
    // 200 with the start of a JSON reply and then filler bytes for as long as
    // the peer reads, with no Content-Length or with `contentLength` declared;
    // "samePage": answer as if the request's "offset" were 0 (a server that
    // ignores paging and answers the same page every time).
    // A socket's handshake ("GET /ws") can be delayed or held too, by a rule
    // that names it.
    // A "location" goes out as the Location header.
    QString mode;
    int status = 500;
    QString reason;
    QString message;
    int delayMs = 0;
    qint64 bytesPerSecond = 0;
    int times = -1;            // -1: until reset
    int skip = 0;              // matching requests let through before the rule applies
    qint64 contentLength = -1; // an "endless" answer's declared length; -1: none
    QByteArray body;
    QByteArray contentType;
    QByteArray location;

    static std::optional<FaultRule> fromJson(const Json &json, QString *error);
};

struct RecordedRequest
{
    QString method; // JSON-RPC method, or "GET /path" for other requests
    Json params;
    Json headers;
    Json body; // the JSON body of a REST request; null for none and for JSON-RPC
};

class FaultControl
{
public:
    void add(const FaultRule &rule) { m_rules.append(rule); }
    // Takes the first rule that matches; its count goes down by one.
    std::optional<FaultRule> take(const QString &rpcMethod, const QString &httpKey,
                                  bool batchItem = false);
    // Takes the first "delay" or "hold" rule that names the socket handshake
    // "GET /path" (a "*" rule never applies to handshakes).
    std::optional<FaultRule> takeUpgrade(const QString &httpKey);
    void reset();

    void record(const RecordedRequest &request) { m_recorded.append(request); }
    const QList<RecordedRequest> &recorded() const { return m_recorded; }

    void refuseSockets(int status, int times)
    {
        m_refuseStatus = status;
        m_refuseTimes = times;
    }
    // The status to refuse the next socket handshake with, or 0.
    int takeSocketRefusal();

    static Json redactHeaders(const QList<QPair<QByteArray, QByteArray>> &headers);
    static Json redactParams(const Json &params);

private:
    QList<FaultRule> m_rules;
    QList<RecordedRequest> m_recorded;
    int m_refuseStatus = 0;
    int m_refuseTimes = 0;
};

} // namespace zeldev
