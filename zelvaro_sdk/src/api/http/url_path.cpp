/*
 * Turns raw text into URL path and query parts and compares origins of addresses. withMergedQuery
 * decodes the existing pairs first, so encodeQuery encodes old and new ones exactly once. The
 * functions share no state.
 */
#include "api/http/url_path.h"

#include <QStringList>

#include <stdexcept>

namespace zel {

QString encodePathSegment(const QString &value)
{
    if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String(".."))
        throw std::invalid_argument("a path segment cannot be empty, \".\" or \"..\"");
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// A leading, trailing or doubled "/" gives an empty part and throws; "docs/a b" becomes
// "docs/a%20b".
QString encodePathSegments(const QString &value)
{
    QStringList parts = value.split(QLatin1Char('/'));
    for (QString &part : parts)
        part = encodePathSegment(part);
    return parts.join(QLatin1Char('/'));
}

QString encodeQuery(const QueryItems &items)
{
    QStringList pairs;
    pairs.reserve(items.size());
    for (const auto &[key, value] : items)
        pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' +
                                         QUrl::toPercentEncoding(value)));
    return pairs.join(QLatin1Char('&'));
}

// With "a=1&b=2&a=3" and the item a=9 the query becomes "b=2&a=9". If items repeats a name, its
// last value wins.
QUrl withMergedQuery(const QUrl &url, const QueryItems &items)
{
    if (items.isEmpty())
        return url;
    QueryItems merged;
    // Still encoded here, so an "&" inside a value, written "%26", does not split the pair.
    const QString existing = url.query(QUrl::FullyEncoded);
    if (!existing.isEmpty()) {
        for (const QString &pair : existing.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            // Without "=", eq is -1 and left(-1) gives the whole pair: "flag" is kept and written
            // back as "flag=".
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            const QString key = QUrl::fromPercentEncoding(pair.left(eq).toLatin1());
            const QString value =
                eq < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(eq + 1).toLatin1());
            merged.append({key, value});
        }
    }
    for (const auto &item : items) {
        merged.removeIf([&](const auto &old) { return old.first == item.first; });
        merged.append(item);
    }
    QUrl out = url;
    out.setQuery(encodeQuery(merged), QUrl::StrictMode);
    return out;
}

QString originOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // The implied port is written out, so an https address without a port equals the same one with
    // ":443".
    const int defaultPort = scheme == QLatin1String("https")  ? 443
                            : scheme == QLatin1String("http") ? 80
                                                              : -1;
    return scheme + QLatin1String("://") + url.host(QUrl::FullyEncoded).toLower() +
           QLatin1Char(':') + QString::number(url.port(defaultPort));
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.isValid() && b.isValid() && !a.host().isEmpty() && originOf(a) == originOf(b);
}

} // namespace zel
