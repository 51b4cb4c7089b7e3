#pragma once

#include "core/analytics/zel_event.h"
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zel {

// Asks the room's two WebRTC transports for their peer connection's state as a
// call is torn down. Each answer is written into its word as soon as it comes,
// so answers that arrive after the teardown moved on still reach the keys of
// later failure reports.
class TeardownTransportProbe
{
public:
    static constexpr qint64 kQueryLimitMs = 1000;

    // A transport's state query: the state's name, or nothing. An empty
    // function stands for a transport without a peer connection.
    using Query = std::function<QCoro::Task<std::optional<QString>>()>;
    // Told of a query that failed or passed its limit, with "publisher" or
    // "subscriber".
    using FailureObserver =
        std::function<void(const QString &transport, const std::exception_ptr &error)>;

    explicit TeardownTransportProbe(Clock &clock);

    // Queries both transports at once; completes when both have answered.
    QCoro::Task<> run(FailureObserver observer, Query publisher, Query subscriber);

    // "pending" until answered; then the state's name, "absent", "unknown",
    // "timeout" or "native_missing".
    QString publisherWord() const { return m_words->publisher; }
    QString subscriberWord() const { return m_words->subscriber; }

    // "lk_publisher_pc", "lk_subscriber_pc" and, when the words tell,
    // "lk_peer_connection_present".
    ZelEventParameters keys() const;
    static std::optional<bool> peerConnectionPresent(const QString &publisher,
                                                     const QString &subscriber);

private:
    struct Words
    {
        QString publisher = QStringLiteral("pending");
        QString subscriber = QStringLiteral("pending");
    };
    static QCoro::Task<> ask(Clock &clock, std::shared_ptr<Words> words, bool publisher,
                             Query query, FailureObserver observer);

    Clock &m_clock;
    std::shared_ptr<Words> m_words;
};

} // namespace zel
