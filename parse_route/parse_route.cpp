/*
 * Turns route patterns and links into lists of decoded segments and compares them one by one.
 * Registration splits each pattern once and stores it; matching splits the link's path with the
 * same function and returns the first pattern that fits, or throws when the link is not a valid
 * URI. Only the path decides a match: scheme, host and query play no part.
 */
#include "parse_route.h"

#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

namespace parse_route {

QStringList pathSegments(const QString &path)
{
    QStringList segments;
    const QStringList raw = path.split(QLatin1Char('/'));
    for (const QString &part : raw) {
        // Decoded one segment at a time, so an encoded "/" stays inside its segment.
        const QString segment = QUrl::fromPercentEncoding(part.toUtf8());
        if (segment.isEmpty() || segment == QLatin1String("*"))
            continue;
        segments.append(segment);
    }
    return segments;
}

RouteDefinition RouteDefinition::fromPattern(const QString &pattern)
{
    return {pattern, pathSegments(pattern), pattern.contains(QLatin1Char('*'))};
}

void ParseRoute::registerRouter(const QString &pattern)
{
    m_definitions.push_back(RouteDefinition::fromPattern(pattern));
}

namespace {

bool isParameter(const QString &segment)
{
    return segment.startsWith(QLatin1Char(':'));
}

bool matches(const RouteDefinition &definition, const QStringList &segments)
{
    const QStringList &pattern = definition.segments;
    if (definition.wildcard) {
        if (segments.size() < pattern.size())
            return false;
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            if (pattern[i] != segments[i])
                return false;
        }
        return true;
    }
    if (segments.size() != pattern.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (!isParameter(pattern[i]) && pattern[i] != segments[i])
            return false;
    }
    return true;
}

} // namespace

std::optional<MatchResult> ParseRoute::matchRoute(const QString &link) const
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        throw std::invalid_argument("not a valid URI: " + url.errorString().toStdString());
    // Kept encoded, since pathSegments must split before it decodes; a decoded path would turn
    // "a%2Fb" into two segments.
    const QString rawPath = url.path(QUrl::FullyEncoded);
    const QStringList segments = pathSegments(rawPath);
    for (const RouteDefinition &definition : m_definitions) {
        if (!matches(definition, segments))
            continue;
        MatchResult result;
        result.path = definition.path;
        result.cleanPath = url.path(QUrl::FullyDecoded);
        // matches() has made sure the link has at least as many segments as the pattern, so
        // segments[i] exists.
        for (qsizetype i = 0; i < definition.segments.size(); ++i) {
            if (isParameter(definition.segments[i]))
                result.parameters.insert(definition.segments[i].mid(1), segments[i]);
        }
        const QUrlQuery query(url);
        // insert replaces, so of "?a=1&a=2" only "2" is kept.
        for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
            result.urlParameters.insert(key, value);
        return result;
    }
    return std::nullopt;
}

QDebug operator<<(QDebug debug, const MatchResult &result)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "MatchResult(path: " << result.path << ", cleanPath: " << result.cleanPath
                    << ", parameters: " << result.parameters
                    << ", urlParameters: " << result.urlParameters << ')';
    return debug;
}

} // namespace parse_route
