#pragma once

#include "api/api_failure.h"

#include <exception>

namespace zel {

// Whether an error is a transport condition that is expected in the field.
bool isExpectedTransportError(const std::exception_ptr &error);
bool isExpectedTransportError(const ApiFailure &failure);
// The server refused a change because it was already applied.
bool isAlreadyAppliedFailure(const ApiFailure &failure);
bool shouldReportAsIssue(const ApiFailure &failure);

// Marks of errors reported once already. An ApiFailure is marked without being
// kept alive; other exception objects are remembered (the most recent 64);
// texts and numbers thrown as such are never marked.
void markErrorReported(const std::exception_ptr &error);
void markErrorReported(const ApiFailure &failure);
bool wasErrorReported(const std::exception_ptr &error);
bool wasErrorReported(const ApiFailure &failure);

} // namespace zel
