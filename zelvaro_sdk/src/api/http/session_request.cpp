/*
 * Gathers the address, an optional bearer and the current site, and leaves the final request to
 * RequestFactory.
 */
#include "api/http/session_request.h"

#include "api/config.h"
#include "api/http/request_factory.h"

#include <optional>
#include <stdexcept>

namespace zel {

QNetworkRequest sessionRequest(const QUrl &url)
{
    // Stays empty when Config throws std::logic_error; the request is still built.
    QString site;
    try {
        site = Config::apiCurrentUrl();
    } catch (const std::logic_error &) {
        // No server chosen yet: nothing may carry the token.
    }
    HttpHeaders headers;
    const std::optional<QString> token = Config::sessionToken();
    // An absent and an empty token are alike: no Authorization header.
    if (token && !token->isEmpty())
        headers.append({"Authorization", "Bearer " + token->toUtf8()});
    return RequestFactory::instance().build(url, headers, site);
}

} // namespace zel
