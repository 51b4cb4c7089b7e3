#pragma once

#include <QString>

#include <optional>

namespace zel {

// The two identifiers of a request for access to an actor.
struct AccessRequest
{
    QString accId;
    QString actorId;

    // The given workspace identifier, else the fallback, else the empty text.
    static QString resolveAccId(const QString &given,
                                const std::optional<QString> &fallback = std::nullopt);
    static bool isValid(const AccessRequest &request)
    {
        return !request.accId.isEmpty() && !request.actorId.isEmpty();
    }
};

inline QString AccessRequest::resolveAccId(const QString &given,
                                           const std::optional<QString> &fallback)
{
    if (!given.isEmpty())
        return given;
    return fallback.value_or(QString());
}

} // namespace zel
