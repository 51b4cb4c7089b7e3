/*
 * Turns an exception caught by a guard into an ApiFailure and records it with the guard's name,
 * the failure kind and the reason added to the caller's keys.
 */
#include "core/guard/guarded.h"

#include "core/analytics/error_classifier.h"
#include "core/analytics/zel_analytics.h"

namespace zel {

ApiFailure reportGuardedFailure(const std::exception_ptr &error, const QString &name,
                                const ZelEventParameters &keys)
{
    const ApiFailure failure = ApiFailure::from(error);
    // An unrecorded failure is still returned, so the guard's onFailure runs either way.
    if (wasErrorReported(error) || !shouldReportAsIssue(failure))
        return failure;
    ZelEventParameters context = keys;
    context.append({QStringLiteral("guard"), name});
    context.append({QStringLiteral("failure_kind"), apiFailureKindName(failure.kind())});
    context.append({QStringLiteral("failure_reason"), failure.reason()});
    ZelAnalytics::instance().recordError(error, context);
    // One report per failure, however many guards it passes through.
    markErrorReported(error);
    return failure;
}

} // namespace zel
