#pragma once

#include <QNetworkRequest>
#include <QUrl>

namespace zel {

// A request for a file of the signed-in server (pictures, previews): it
// carries the session's bearer, which RequestFactory sends only to the site
// the session belongs to; before any site is known it goes without one.
QNetworkRequest sessionRequest(const QUrl &url);

} // namespace zel
