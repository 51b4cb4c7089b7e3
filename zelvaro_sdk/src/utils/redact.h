#pragma once

#include <QString>

namespace zel {

// Session tokens, temporary sessions, bearer headers and room tokens must never
// reach a log line, a toast or an analytics parameter. redactSecrets replaces
// bearer values, the values of token-like query and JSON keys, and every value
// handed to rememberSecret with "***".
QString redactSecrets(const QString &text);

// Registers a secret value (a session token, a room token) so that it is
// reduced wherever it appears. Values shorter than 8 characters are ignored:
// reducing them would mangle ordinary text without hiding anything.
void rememberSecret(const QString &value);
void forgetSecrets();

} // namespace zel
