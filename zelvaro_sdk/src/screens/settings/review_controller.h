#pragma once

#include "providers/async_lock.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zel {

class Clock;

// The review record kept in preferences.
struct ReviewState
{
    std::optional<QDateTime> firstSeen;
    qint64 goodCalls = 0;
    std::optional<QDateTime> lastRequest;
    std::optional<QString> lastRequestVersion;
    std::optional<QDateTime> lastIssue;
};

// Five preferences: "review_first_seen_ms", "review_good_calls",
// "review_last_request_ms", "review_last_request_version", "review_last_issue_ms".
class SharedPrefsReviewStore
{
public:
    virtual ~SharedPrefsReviewStore() = default;
    virtual ReviewState load() const;
    // Writes every field; a field that is none removes its key.
    virtual void save(const ReviewState &state);
};

enum class ReviewDecision {
    unsupportedPlatform,
    callActive,
    tooNew,
    recentIssue,
    recentlyRequested,
    sameVersion,
    request,
    notEnoughGoodCalls,
};
QString reviewDecisionName(ReviewDecision decision);

ReviewDecision decideReview(bool callActive, const QDateTime &now, const ReviewState &state,
                            bool supported, const std::optional<QString> &currentVersion);

// Asks the platform's in-app review facility; false when it has none.
QCoro::Task<bool> nativeRequestReview();

// Asks for a store review rarely and never at a bad moment. Its operations run
// one after another, so the record is never read and written interleaved.
class ReviewController
{
public:
    struct Deps
    {
        std::shared_ptr<SharedPrefsReviewStore> store;
        std::function<QCoro::Task<QString>()> packageVersion;
        std::function<bool()> callActive;
        bool supported = false;
        std::function<QCoro::Task<bool>()> nativeRequest;
        Clock *clock = nullptr;
    };
    explicit ReviewController(Deps deps);

    // None when the operation failed.
    QCoro::Task<std::optional<ReviewDecision>> maybeRequest();
    // Records a reported problem now.
    QCoro::Task<> issueReported();

private:
    ReviewState seededLoad(const QDateTime &now);
    QDateTime now() const;
    QCoro::Task<std::optional<ReviewDecision>> request();

    Deps m_deps;
    // The operation chain: each operation starts once the previous one ended.
    AsyncLock m_chain;
};

// The process-wide controller: the platform is not supported here.
ReviewController &appReview();

} // namespace zel
