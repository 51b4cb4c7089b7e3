/*
 * Turns socket failures into short reason words, session tokens into the WebSocket sub-protocol,
 * and attempt numbers into retry delays. The functions keep no state between calls; the caller
 * supplies the random number.
 */
#include "api/ws/ws_failure.h"

#include "utils/bounded_json.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace zel {

std::optional<int> wsHandshakeStatus(const QString &errorText)
{
    // The status is taken from the error text: one ending in "code: 403" gives 403, and text
    // without this phrase gives nothing.
    static const QRegularExpression pattern(QStringLiteral("Unhandled http status code: (\\d{3})"));
    const auto match = pattern.match(errorText);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

QString wsFailureReason(const WsFailure &failure)
{
    using E = QAbstractSocket::SocketError;
    // The order matters: our own timeout wins, then a handshake status, and the socket error is
    // used only when neither is present. A 401 is thus "auth" whatever socket error came with it.
    if (failure.timedOut)
        return QStringLiteral("timeout");
    if (const auto status = wsHandshakeStatus(failure.text))
        return *status == 401 || *status == 403 ? QStringLiteral("auth") : QStringLiteral("other");
    if (!failure.socketError)
        return QStringLiteral("other");
    switch (*failure.socketError) {
    case E::SocketTimeoutError:
    case E::ProxyConnectionTimeoutError:
        return QStringLiteral("timeout");
    case E::HostNotFoundError:
    case E::NetworkError:
    case E::ConnectionRefusedError:
    case E::RemoteHostClosedError:
    case E::TemporaryError:
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
        return QStringLiteral("network");
    default:
        return QStringLiteral("other");
    }
}

WsToken toWsToken(const QString &sessionToken)
{
    // Decoding skips characters outside the Base64 alphabet instead of failing, so a damaged token
    // shows up as unreadable JSON below.
    const QByteArray decoded = QByteArray::fromBase64(sessionToken.toLatin1());
    const Json json = parseJsonBounded(decoded.toStdString());
    if (json.is_discarded() || !json.is_object())
        throw std::runtime_error("the session token is not readable");
    const auto user = json.find("userId");
    const auto token = json.find("token");
    if (user == json.end() || token == json.end() || !token->is_string() ||
        !(user->is_number_integer() || user->is_string()))
        throw std::runtime_error("the session token lacks its user or token");
    // The user id may be a number or a string. Decoded JSON with userId 7 and token "abc" gives
    // the user "7" and the protocol "7|abc".
    const QString userId = user->is_string() ? QString::fromStdString(user->get<std::string>())
                                             : QString::number(user->get<qint64>());
    const QString secret = QString::fromStdString(token->get<std::string>());
    if (userId.isEmpty() || secret.isEmpty())
        throw std::runtime_error("the session token lacks its user or token");
    return WsToken{userId, userId + QLatin1Char('|') + secret};
}

qint64 wsBackoffMs(int attempt, double random)
{
    // Doubles from 30 ms to 1920 ms at attempt 6 and stays there; the clamp also keeps the shift
    // in range. A random value from 0 to 1 moves the result by up to a quarter either way: attempt
    // 3 has a base of 240 ms and gives 180 to 300 ms.
    const qint64 base = 30LL << std::clamp(attempt, 0, 6);
    return qint64(double(base) + double(base) * (0.5 * random - 0.25));
}

} // namespace zel
