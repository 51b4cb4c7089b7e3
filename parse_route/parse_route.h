#pragma once

#include <QDebug>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace parse_route {

// One registered pattern such as "/chats/:workspaceId/list/chats/:actorId".
// A pattern holding "*" matches as a prefix; every other pattern matches whole.
struct RouteDefinition
{
    QString path;
    QStringList segments;
    bool wildcard = false;

    static RouteDefinition fromPattern(const QString &pattern);
};

// What matched: the pattern, the link's path, the named segments and the
// link's query parameters.
struct MatchResult
{
    QString path;
    QString cleanPath;
    QMap<QString, QString> parameters;
    QMap<QString, QString> urlParameters;

    bool operator==(const MatchResult &) const = default;
};

QDebug operator<<(QDebug debug, const MatchResult &result);

// The non-empty segments of a path, each decoded; a segment that is exactly
// "*" is dropped.
QStringList pathSegments(const QString &path);

// Tries the registered patterns in registration order; the first match wins.
class ParseRoute
{
public:
    void registerRouter(const QString &pattern);
    // A link that is not a valid URI throws std::invalid_argument.
    std::optional<MatchResult> matchRoute(const QString &link) const;

    const std::vector<RouteDefinition> &definitions() const { return m_definitions; }

private:
    std::vector<RouteDefinition> m_definitions;
};

} // namespace parse_route
