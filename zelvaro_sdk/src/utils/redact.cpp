/*
 * Masks secrets in two passes: exact values registered at run time, then two patterns for
 * credentials that were not registered. The registered values sit in one process-wide set, and a
 * mutex guards each access to it. A value is matched exactly only if rememberSecret ran before the
 * text was redacted.
 */
#include "utils/redact.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>

namespace zel {

namespace {

const QString kMask = QStringLiteral("***");

struct SecretStore
{
    QMutex mutex;
    QSet<QString> values;
};

SecretStore &store()
{
    // Never deleted, so text can still be redacted while static objects are destroyed at exit.
    static auto *s = new SecretStore;
    return *s;
}

const QRegularExpression &bearerPattern()
{
    static const QRegularExpression re(QStringLiteral(R"((Bearer\s+)[^\s"',;]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Keys whose values are sessions or tokens, in addresses ("?tmpsid=…") and in
// JSON or key-value texts ("token": "…", token=…).
const QRegularExpression &keyPattern()
{
    static const QRegularExpression re(
        QStringLiteral(
            R"((\b(?:tmpsid|token|access_token|session_token|sessionToken|session|sid)\b"?\s*[=:]\s*"?)[^\s"&,;}]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

QString redactSecrets(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out = text;
    {
        auto &s = store();
        QMutexLocker lock(&s.mutex);
        for (const auto &value : std::as_const(s.values))
            out.replace(value, kMask);
    }
    out.replace(bearerPattern(), QStringLiteral("\\1") + kMask);
    // Group 1 puts the key and its punctuation back: "token": "abc" becomes "token": "***", with
    // the closing quote untouched.
    out.replace(keyPattern(), QStringLiteral("\\1") + kMask);
    return out;
}

void rememberSecret(const QString &value)
{
    if (value.size() < 8)
        return;
    auto &s = store();
    QMutexLocker lock(&s.mutex);
    s.values.insert(value);
}

void forgetSecrets()
{
    auto &s = store();
    QMutexLocker lock(&s.mutex);
    s.values.clear();
}

} // namespace zel
