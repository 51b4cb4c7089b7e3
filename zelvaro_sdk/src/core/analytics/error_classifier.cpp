/*
 * Sorts failures into expected connection trouble and issues worth reporting, and remembers which
 * ones were already reported. Generic exceptions are first unwrapped to see whether they hold an
 * ApiFailure, which is judged by its kind; others are judged by type name, then by text. The marks
 * live in one process-wide store, with separate lists for ApiFailure and for other exceptions.
 * Checking and marking are separate steps, so a caller has to mark a failure itself after
 * reporting it.
 */
#include "core/analytics/error_classifier.h"

#include <QStringList>

#include <deque>
#include <vector>

namespace zel {

namespace {

bool transportTypeName(const QString &type)
{
    static const QStringList names = {
        QStringLiteral("SocketException"),    QStringLiteral("ClientException"),
        QStringLiteral("HttpException"),      QStringLiteral("TimeoutException"),
        QStringLiteral("WebSocketException"), QStringLiteral("WebSocketChannelException"),
        QStringLiteral("HandshakeException")};
    return names.contains(type);
}

bool transportText(const QString &text)
{
    static const QStringList fragments = {QStringLiteral("SocketException"),
                                          QStringLiteral("ClientException"),
                                          QStringLiteral("Failed host lookup"),
                                          QStringLiteral("Connection closed"),
                                          QStringLiteral("Connection reset"),
                                          QStringLiteral("Connection refused"),
                                          QStringLiteral("Connection timed out"),
                                          QStringLiteral("Network is unreachable"),
                                          QStringLiteral("Software caused connection abort"),
                                          QStringLiteral("Unable to connect to the server")};
    // Matches case-sensitively anywhere in the text, so a longer message around a fragment still
    // counts.
    for (const auto &fragment : fragments) {
        if (text.contains(fragment))
            return true;
    }
    return false;
}

bool isApiFailure(const std::exception_ptr &error, std::optional<ApiFailure> *out)
{
    // Rethrowing is how the type inside an exception_ptr is found. The pointer must not be null
    // here; the callers check that first.
    try {
        std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        out->emplace(failure);
        return true;
    } catch (...) {
    }
    return false;
}

// Only objects of a class type carry a mark.
bool isMarkable(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &) {
        return true;
    } catch (...) {
    }
    return false;
}

struct Marks
{
    // Weak, so a mark doesn't keep a failure alive.
    std::vector<std::weak_ptr<const void>> failures;
    // Strong, so a marked exception stays alive and its address can't be reused by a new one that
    // would then look reported.
    std::deque<std::exception_ptr> others;
};

Marks &marks()
{
    static auto *m = new Marks;
    return *m;
}

} // namespace

bool isExpectedTransportError(const std::exception_ptr &error)
{
    if (!error)
        return false;
    std::optional<ApiFailure> failure;
    if (isApiFailure(error, &failure))
        return isExpectedTransportError(*failure);
    if (transportTypeName(errorTypeName(error)))
        return true;
    return transportText(errorText(error));
}

bool isExpectedTransportError(const ApiFailure &failure)
{
    switch (failure.kind()) {
    case ApiFailureKind::network:
    case ApiFailureKind::timeout:
    case ApiFailureKind::server:
        return true;
    // An unknown failure is judged by its cause. A stored exception takes precedence and is
    // classified in turn, through nested failures if need be; otherwise the recorded type name or
    // text decides. A cause text with "Connection reset" makes it expected, while no cause at all
    // makes it unexpected.
    case ApiFailureKind::unknown: {
        const ErrorCause &cause = failure.cause();
        if (cause.error)
            return isExpectedTransportError(cause.error);
        if (!cause.isSet())
            return false;
        return transportTypeName(cause.typeName) || transportText(cause.text);
    }
    default:
        return false;
    }
}

bool isAlreadyAppliedFailure(const ApiFailure &failure)
{
    // Both parts must match; "notAllowed" alone remains a real refusal.
    return failure.reason() == QLatin1String("notAllowed") &&
           failure.message().contains(QLatin1String("duplicate reaction"));
}

bool shouldReportAsIssue(const ApiFailure &failure)
{
    if (isExpectedTransportError(failure))
        return false;
    if (failure.kind() == ApiFailureKind::unauthorized ||
        failure.kind() == ApiFailureKind::unsupportedServer)
        return false;
    return !isAlreadyAppliedFailure(failure);
}

void markErrorReported(const ApiFailure &failure)
{
    auto &m = marks();
    if (wasErrorReported(failure))
        return;
    // Expired marks are cleared only when a new one is added, which keeps the list from growing
    // with dead entries.
    std::erase_if(m.failures, [](const auto &weak) { return weak.expired(); });
    m.failures.push_back(failure.identity());
}

bool wasErrorReported(const ApiFailure &failure)
{
    const auto self = failure.identity().lock();
    for (const auto &weak : marks().failures) {
        // Compares the locked identity pointers, so two separate failures with the same message
        // aren't confused.
        if (weak.lock() == self)
            return true;
    }
    return false;
}

void markErrorReported(const std::exception_ptr &error)
{
    if (!error)
        return;
    std::optional<ApiFailure> failure;
    if (isApiFailure(error, &failure)) {
        markErrorReported(*failure);
        return;
    }
    // Exceptions not derived from std::exception, such as a thrown int, are never stored, so
    // wasErrorReported() stays false for them.
    if (!isMarkable(error) || wasErrorReported(error))
        return;
    auto &m = marks();
    m.others.push_back(error);
    // The 65th mark pushes out the oldest, whose exception then counts as unreported again.
    if (m.others.size() > 64)
        m.others.pop_front();
}

bool wasErrorReported(const std::exception_ptr &error)
{
    if (!error)
        return false;
    std::optional<ApiFailure> failure;
    if (isApiFailure(error, &failure))
        return wasErrorReported(*failure);
    for (const auto &other : marks().others) {
        // Equal pointers refer to the same exception object; an equal type or text isn't enough.
        if (other == error)
            return true;
    }
    return false;
}

} // namespace zel
