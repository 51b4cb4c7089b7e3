#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace zel {

// Values that go into a request path are encoded here, never pasted: an
// identifier holding "/", "?" or "#" would otherwise change which resource a
// request reaches.

// One value as one percent-encoded path segment. Throws std::invalid_argument
// for "", "." and "..", which no server resource is named by.
QString encodePathSegment(const QString &value);
// A value that may hold "/" (a file or page name), encoded part by part; every
// part must be a valid segment.
QString encodePathSegments(const QString &value);

using QueryItems = QList<QPair<QString, QString>>;
// "key=value&…" with every key and value percent-encoded ("+" as "%2B", which
// QUrlQuery leaves as is and servers read as a space).
QString encodeQuery(const QueryItems &items);
// The address with the items merged into its query; an item replaces every
// existing one of the same name.
QUrl withMergedQuery(const QUrl &url, const QueryItems &items);

// Scheme, host and port of an address, e.g. "https://example.org:443".
QString originOf(const QUrl &url);
bool sameOrigin(const QUrl &a, const QUrl &b);

} // namespace zel
