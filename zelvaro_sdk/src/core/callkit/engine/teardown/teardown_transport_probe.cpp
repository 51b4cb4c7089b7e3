/*
 * Runs two bounded state queries side by side and turns each result, failure or time-out into one
 * word in a shared block. The keys are built from whatever the words hold at that moment, so they
 * can be read before, during and after a run.
 */
#include "core/callkit/engine/teardown/teardown_transport_probe.h"

#include "core/callkit/room/timed_await.h"

namespace zel {

namespace {
// "disconnected" counts as live because a WebRTC peer connection can recover from it, unlike from
// "failed" or "closed". The words "pending", "timeout" and "unknown" are in neither this list nor
// the next.
bool livePeerWord(const QString &word)
{
    return word == QLatin1String("new") || word == QLatin1String("connecting") ||
           word == QLatin1String("connected") || word == QLatin1String("disconnected");
}

bool goneWord(const QString &word)
{
    return word == QLatin1String("absent") || word == QLatin1String("native_missing") ||
           word == QLatin1String("closed") || word == QLatin1String("failed");
}
} // namespace

TeardownTransportProbe::TeardownTransportProbe(Clock &clock)
    : m_clock(clock)
    , m_words(std::make_shared<Words>())
{}

QCoro::Task<> TeardownTransportProbe::run(FailureObserver observer, Query publisher,
                                          Query subscriber)
{
    // Both start before either is awaited: the two queries run side by side.
    QCoro::Task<> first = ask(m_clock, m_words, true, std::move(publisher), observer);
    QCoro::Task<> second = ask(m_clock, m_words, false, std::move(subscriber), observer);
    co_await std::move(first);
    co_await std::move(second);
}

QCoro::Task<> TeardownTransportProbe::ask(Clock &clock, std::shared_ptr<Words> words,
                                          bool publisher, Query query, FailureObserver observer)
{
    // The reference stays valid across the wait because the coroutine holds its own share of the
    // words.
    QString &word = publisher ? words->publisher : words->subscriber;
    if (!query) {
        word = QStringLiteral("absent");
        co_return;
    }
    std::optional<QString> answer;
    std::exception_ptr failure;
    bool timedOut = false;
    try {
        // This limit is longer than the 300 ms the teardown waits for the probe, so a word may
        // still change while the room is being disconnected.
        auto asking = awaitAtMost(clock, query(), kQueryLimitMs);
        answer = co_await std::move(asking);
    } catch (const AwaitTimeout &) {
        timedOut = true;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    // A time-out sets failure as well, so it has to be tested first or it would read
    // "native_missing".
    if (timedOut)
        word = QStringLiteral("timeout");
    else if (failure)
        word = QStringLiteral("native_missing");
    else
        word = answer && !answer->isEmpty() ? *answer : QStringLiteral("unknown");
    // The word is written before the observer is told, so an observer that reads the keys already
    // sees the result.
    if (failure && observer)
        observer(publisher ? QStringLiteral("publisher") : QStringLiteral("subscriber"), failure);
}

std::optional<bool> TeardownTransportProbe::peerConnectionPresent(const QString &publisher,
                                                                  const QString &subscriber)
{
    // One live transport is enough for true, but false needs both gone: "connected" with "closed"
    // gives true, "absent" with "closed" false, and "pending" with "closed" no answer.
    if (livePeerWord(publisher) || livePeerWord(subscriber))
        return true;
    if (goneWord(publisher) && goneWord(subscriber))
        return false;
    return std::nullopt;
}

ZelEventParameters TeardownTransportProbe::keys() const
{
    ZelEventParameters keys{{QStringLiteral("lk_publisher_pc"), m_words->publisher},
                            {QStringLiteral("lk_subscriber_pc"), m_words->subscriber}};
    // The key is left out when the words do not decide, rather than sent as false.
    if (const auto present = peerConnectionPresent(m_words->publisher, m_words->subscriber))
        keys.append({QStringLiteral("lk_peer_connection_present"), *present});
    return keys;
}

} // namespace zel
