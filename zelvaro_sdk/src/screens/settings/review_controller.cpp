/*
 * Decides when to ask for a store review and keeps the record that decision rests on. maybeRequest
 * and issueReported both take m_chain first and hold it to the end, so a load, its awaits and the
 * matching save form one unit. Inside it, request loads the record, gathers version and call
 * state, lets decideReview choose, and saves only after the native request reports itself
 * available. Failures are sent to analytics and do not reach the caller.
 */
#include "screens/settings/review_controller.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/callkit/engine/call_kit.h"
#include "core/storage/storage.h"
#include "screens/settings/update_gate_controller.h"
#include "utils/clock.h"

namespace zel {

namespace {
const QString kFirstSeen = QStringLiteral("review_first_seen_ms");
const QString kGoodCalls = QStringLiteral("review_good_calls");
const QString kLastRequest = QStringLiteral("review_last_request_ms");
const QString kLastVersion = QStringLiteral("review_last_request_version");
const QString kLastIssue = QStringLiteral("review_last_issue_ms");

std::optional<QDateTime> readTime(const QString &key)
{
    // A missing key and a value that is not a number both read as none, so a damaged time acts
    // like one never written.
    const QVariant v = Storage::settings().value(key);
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 ms = v.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms);
}

void writeTime(const QString &key, const std::optional<QDateTime> &time)
{
    if (time)
        Storage::settings().setValue(key, time->toMSecsSinceEpoch());
    else
        Storage::settings().remove(key);
}

qint64 days(const QDateTime &from, const QDateTime &to)
{
    // Whole days, with the rest cut off: 47 hours give 1.
    return from.msecsTo(to) / (24LL * 3600 * 1000);
}

bool within(const QDateTime &since, const QDateTime &now, qint64 limitDays)
{
    // The limit itself is outside: exactly 7 days after the start, a limit of 7 no longer holds. A
    // start later than now gives a negative span and counts as within.
    return since.msecsTo(now) < limitDays * 24LL * 3600 * 1000;
}

void reportReviewFailure(const QString &label)
{
    // Call this only from a catch block: elsewhere there is no current exception to report.
    const std::exception_ptr error = std::current_exception();
    ZelAnalytics::instance().recordError(
        error,
        {{QStringLiteral("reason"), QStringLiteral("review_") + label +
                                        QStringLiteral(" failed error=") + errorTypeName(error)}});
}
} // namespace

ReviewState SharedPrefsReviewStore::load() const
{
    ReviewState s;
    s.firstSeen = readTime(kFirstSeen);
    s.goodCalls = Storage::settings().value(kGoodCalls, 0).toLongLong();
    s.lastRequest = readTime(kLastRequest);
    // Read without a default, so that a version never stored stays none and differs from an empty
    // one.
    const QVariant version = Storage::settings().value(kLastVersion);
    if (version.isValid())
        s.lastRequestVersion = version.toString();
    s.lastIssue = readTime(kLastIssue);
    return s;
}

void SharedPrefsReviewStore::save(const ReviewState &state)
{
    writeTime(kFirstSeen, state.firstSeen);
    Storage::settings().setValue(kGoodCalls, state.goodCalls);
    writeTime(kLastRequest, state.lastRequest);
    if (state.lastRequestVersion)
        Storage::settings().setValue(kLastVersion, *state.lastRequestVersion);
    else
        Storage::settings().remove(kLastVersion);
    writeTime(kLastIssue, state.lastIssue);
}

QString reviewDecisionName(ReviewDecision decision)
{
    switch (decision) {
    case ReviewDecision::unsupportedPlatform:
        return QStringLiteral("unsupportedPlatform");
    case ReviewDecision::callActive:
        return QStringLiteral("callActive");
    case ReviewDecision::tooNew:
        return QStringLiteral("tooNew");
    case ReviewDecision::recentIssue:
        return QStringLiteral("recentIssue");
    case ReviewDecision::recentlyRequested:
        return QStringLiteral("recentlyRequested");
    case ReviewDecision::sameVersion:
        return QStringLiteral("sameVersion");
    case ReviewDecision::request:
        return QStringLiteral("request");
    case ReviewDecision::notEnoughGoodCalls:
        return QStringLiteral("notEnoughGoodCalls");
    }
    return {};
}

// The checks run from the most general obstacle to the most specific, and the first that applies
// is the answer. For example, first seen 30 days ago, an issue 10 days ago and 5 good calls give
// recentIssue; with the issue 14 days back and no earlier request, the same record gives request.
ReviewDecision decideReview(bool callActive, const QDateTime &now, const ReviewState &state,
                            bool supported, const std::optional<QString> &currentVersion)
{
    if (!supported)
        return ReviewDecision::unsupportedPlatform;
    if (callActive)
        return ReviewDecision::callActive;
    if (!state.firstSeen || within(*state.firstSeen, now, 7))
        return ReviewDecision::tooNew;
    if (state.lastIssue && within(*state.lastIssue, now, 14))
        return ReviewDecision::recentIssue;
    if (state.lastRequest && within(*state.lastRequest, now, 120))
        return ReviewDecision::recentlyRequested;
    // An unknown current version skips this check instead of matching a record that has no
    // version.
    if (currentVersion && state.lastRequestVersion == currentVersion)
        return ReviewDecision::sameVersion;
    // Three good calls are the least that lead to a request.
    return state.goodCalls > 2 ? ReviewDecision::request : ReviewDecision::notEnoughGoodCalls;
}

QCoro::Task<bool> nativeRequestReview()
{
    // No in-app review facility on this desktop platform.
    co_return false;
}

ReviewController::ReviewController(Deps deps)
    : m_deps(std::move(deps))
{
    // Only the store and the native request get defaults here. The other callbacks may stay empty,
    // and request tests them before use.
    if (!m_deps.store)
        m_deps.store = std::make_shared<SharedPrefsReviewStore>();
    if (!m_deps.nativeRequest)
        m_deps.nativeRequest = nativeRequestReview;
}

QDateTime ReviewController::now() const
{
    // The stored form keeps milliseconds only, so cutting the time here makes a value equal to
    // itself after a save and load.
    const QDateTime t = (m_deps.clock ? *m_deps.clock : Clock::system()).now();
    // Whole milliseconds, as stored.
    return QDateTime::fromMSecsSinceEpoch(t.toMSecsSinceEpoch());
}

ReviewState ReviewController::seededLoad(const QDateTime &now)
{
    ReviewState state = m_deps.store->load();
    // The first operation ever starts the seven-day wait. It is saved at once, since most outcomes
    // of request save nothing and the wait would otherwise begin anew each time.
    if (!state.firstSeen) {
        state.firstSeen = now;
        m_deps.store->save(state);
    }
    return state;
}

QCoro::Task<std::optional<ReviewDecision>> ReviewController::maybeRequest()
{
    auto acquire = m_chain.acquire();
    // The guard lives until the coroutine ends, so it also covers the awaits inside request.
    AsyncLock::Guard guard = co_await std::move(acquire);
    try {
        auto run = request();
        // Awaited inside the try block: returning the task unawaited would let its exception pass
        // the handler below.
        co_return co_await std::move(run);
    } catch (...) {
        reportReviewFailure(QStringLiteral("request"));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<ReviewDecision>> ReviewController::request()
{
    const QDateTime start = now();
    ReviewState state = seededLoad(start);
    std::optional<QString> version;
    if (m_deps.packageVersion) {
        auto read = m_deps.packageVersion();
        version = co_await std::move(read);
    }
    // Read again because fetching the version may have taken time; the limits and the saved
    // request time use this later moment.
    const QDateTime at = now();
    // Starts as true so that a failing call check counts as a running call and no review is asked
    // for. Without a callback it becomes false.
    bool call = true;
    try {
        call = m_deps.callActive ? m_deps.callActive() : false;
    } catch (...) {
        reportReviewFailure(QStringLiteral("call_state"));
    }
    const ReviewDecision decision = decideReview(call, at, state, m_deps.supported, version);
    if (decision == ReviewDecision::request) {
        auto ask = m_deps.nativeRequest();
        const bool available = co_await std::move(ask);
        // firstSeen is set here: seededLoad fills it. The event must be tracked before the reset
        // below, or it would report 0 good calls.
        ZelAnalytics::instance().track(
            ZelEvents::reviewRequested(state.goodCalls, days(*state.firstSeen, at), available));
        // When the facility is not available the record stays as it was, so neither the good calls
        // nor the 120-day wait is used up.
        if (available) {
            state.goodCalls = 0;
            state.lastRequest = at;
            state.lastRequestVersion = version;
            m_deps.store->save(state);
        }
    }
    co_return decision;
}

QCoro::Task<> ReviewController::issueReported()
{
    auto acquire = m_chain.acquire();
    AsyncLock::Guard guard = co_await std::move(acquire);
    try {
        const QDateTime at = now();
        ReviewState state = seededLoad(at);
        // A problem cancels the good calls collected so far, so after the 14 days three new ones
        // are needed as well.
        state.goodCalls = 0;
        state.lastIssue = at;
        m_deps.store->save(state);
    } catch (...) {
        reportReviewFailure(QStringLiteral("issue"));
    }
}

ReviewController &appReview()
{
    // Created on first use and never deleted, so it has no destructor run at exit. With supported
    // false, maybeRequest ends in unsupportedPlatform unless it fails, though it still seeds
    // firstSeen and reads the version.
    static auto *controller = new ReviewController(ReviewController::Deps{
        std::make_shared<SharedPrefsReviewStore>(),
        [] { return UpdateGateController::packageVersion(); },
        [] { return appUpdateGate().callActive() || CallKit::instance().IsActiveCall(); },
        false,
        nativeRequestReview,
        nullptr,
    });
    return *controller;
}

} // namespace zel
