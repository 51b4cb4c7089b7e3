/*
 * Helpers shared by the method handlers: parameter readers, access checks, and sources of time,
 * ids and random secrets. A failed check throws an RpcError through refuse, so callers get a
 * usable value back and need no error branch. The readers build on one another: paramId goes
 * through paramText, and the paging readers go through paramIntOr.
 */
#include "dev_server.h"
#include "rpc_context.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUuid>

namespace zeldev {

void refuse(const QString &reason, const QString &message, int httpStatus)
{
    throw RpcError{reason, message, httpStatus};
}

namespace {
[[noreturn]] void badParam(const char *key, const char *what)
{
    refuse(QStringLiteral("invalidParams"),
           QString::fromLatin1(key) + QStringLiteral(" must be ") + QString::fromLatin1(what));
}
} // namespace

QString paramText(const Json &params, const char *key)
{
    if (!params.contains(key) || !params[key].is_string())
        badParam(key, "a string");
    return QString::fromStdString(params[key].get<std::string>());
}

// Absent and null both give the fallback; a value of the wrong type is still refused by paramText.
QString paramTextOr(const Json &params, const char *key, const QString &fallback)
{
    if (!params.contains(key) || params[key].is_null())
        return fallback;
    return paramText(params, key);
}

qint64 paramInt(const Json &params, const char *key)
{
    // A number written with a fraction, even 5.0, is not an integer here and is refused.
    if (!params.contains(key) || !params[key].is_number_integer())
        badParam(key, "an integer");
    return params[key].get<qint64>();
}

qint64 paramIntOr(const Json &params, const char *key, qint64 fallback)
{
    if (!params.contains(key) || params[key].is_null())
        return fallback;
    return paramInt(params, key);
}

bool paramBoolOr(const Json &params, const char *key, bool fallback)
{
    if (!params.contains(key) || params[key].is_null())
        return fallback;
    if (!params[key].is_boolean())
        badParam(key, "a boolean");
    return params[key].get<bool>();
}

QString paramId(const Json &params, const char *key)
{
    const QString id = paramText(params, key);
    if (id.isEmpty() || id.size() > 100)
        badParam(key, "an identifier of 1 to 100 characters");
    return id;
}

// A value out of range is refused, not clamped: 1000 passes and 1001 does not. The fallback goes
// through the same check.
qint64 pageLimit(const Json &params, qint64 fallback)
{
    const qint64 limit = paramIntOr(params, "limit", fallback);
    if (limit < 0 || limit > 1000)
        refuse(QStringLiteral("invalidParams"), QStringLiteral("limit must be 0 to 1000"));
    return limit;
}

qint64 pageOffset(const Json &params)
{
    const qint64 offset = paramIntOr(params, "offset", 0);
    if (offset < 0)
        refuse(QStringLiteral("invalidParams"), QStringLiteral("offset must not be negative"));
    return offset;
}

void requireMember(CallContext &ctx, const QString &accId)
{
    if (!ctx.store.scalar(QStringLiteral("SELECT 1 FROM members WHERE acc_id = ? AND user_id = ?"),
                          {accId, ctx.userId}))
        refuse(QStringLiteral("accessDenied"), QStringLiteral("No access to workspace ") + accId);
}

// The checks narrow step by step: membership, the actor's place in the workspace, the user's
// access row, then the rights in it. A right missing from the JSON counts as not given, and modify
// is demanded on top of view, not instead of it. The parsed rights are returned to the caller.
Json requireActorAccess(CallContext &ctx, const QString &accId, const QString &actorId, bool modify)
{
    requireMember(ctx, accId);
    if (!ctx.store.scalar(QStringLiteral("SELECT 1 FROM actors WHERE id = ? AND acc_id = ?"),
                          {actorId, accId}))
        refuse(QStringLiteral("notFound"), QStringLiteral("Actor not found: ") + actorId);
    const auto privs = ctx.store.scalar(
        QStringLiteral("SELECT privs FROM access WHERE actor_id = ? AND user_id = ?"),
        {actorId, ctx.userId});
    if (!privs)
        refuse(QStringLiteral("accessDenied"), QStringLiteral("No access to actor ") + actorId);
    const Json p = DevStore::parse(*privs);
    if (!p.value("view", false) || (modify && !p.value("modify", false)))
        refuse(QStringLiteral("accessDenied"), QStringLiteral("Not allowed on actor ") + actorId);
    return p;
}

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

QString randomSecret()
{
    // The buffer is filled as 24 / 4 = 6 words of 32 bits, so its size must stay a multiple of 4;
    // otherwise the last bytes would remain uninitialised.
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

QString newId()
{
    // Id128 prints 32 hexadecimal digits without braces or dashes; the first 20 are kept, which is
    // well within the 100 characters paramId accepts.
    return QUuid::createUuid().toString(QUuid::Id128).left(20);
}

} // namespace zeldev
