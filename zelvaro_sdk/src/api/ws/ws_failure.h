#pragma once

#include <QAbstractSocket>
#include <QString>

#include <optional>

namespace zel {

// Why one connect of the realtime socket failed or one connection ended.
struct WsFailure
{
    std::optional<QAbstractSocket::SocketError> socketError;
    bool timedOut = false; // the connect bound ran out
    QString text;

    static WsFailure fromSocket(QAbstractSocket::SocketError error, const QString &text)
    {
        return WsFailure{error, false, text};
    }
    static WsFailure other(const QString &text) { return WsFailure{std::nullopt, false, text}; }
    static WsFailure timeout(const QString &text) { return WsFailure{std::nullopt, true, text}; }
};

// The reason word of a failed connect: "timeout", "network", "auth" or "other".
// A refused handshake is told only by the status that Qt puts into its error
// text as "Unhandled http status code: N"; nothing else of the text is read.
QString wsFailureReason(const WsFailure &failure);

// The status number of a refused handshake, or nothing.
std::optional<int> wsHandshakeStatus(const QString &errorText);

// The session token split for the socket: the user identifier for the query
// and the sub-protocol "userId|token".
struct WsToken
{
    QString userId;
    QString protocol;
};
// Throws std::runtime_error (without the token in its text) when the session
// token is not the Base64 of a JSON object with "userId" and "token".
WsToken toWsToken(const QString &sessionToken);

// Back-off before reconnect attempt n (0-based): 30 ms × 2^min(n, 6), ± 25 %;
// random is uniform in [0, 1).
qint64 wsBackoffMs(int attempt, double random);

} // namespace zel
