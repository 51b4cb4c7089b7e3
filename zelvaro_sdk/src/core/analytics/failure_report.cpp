#include "core/analytics/failure_report.h"

#include "core/analytics/error_classifier.h"
#include "core/analytics/zel_analytics.h"

namespace zel {

ApiFailure reportGuardedFailure(const std::exception_ptr &error, const QString &name,
                                const ZelEventParameters &keys)
{
    // The guard's name travels with the failure to the caller's callback and
    // the call site; the issue record carries the keys only.
    Q_UNUSED(name)
    const ApiFailure failure = ApiFailure::from(error);
    if (wasErrorReported(error) || !shouldReportAsIssue(failure))
        return failure;
    ZelEventParameters context = keys;
    context.append({QStringLiteral("failure_kind"), apiFailureKindName(failure.kind())});
    context.append({QStringLiteral("failure_reason"), failure.reason()});
    ZelAnalytics::instance().recordError(error, context);
    // One report per failure, however many guards it passes through.
    markErrorReported(error);
    return failure;
}

} // namespace zel
