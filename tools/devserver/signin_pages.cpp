// The browser side of the desktop sign-in: a page to choose a demo user that
// sends the browser back to the client's loopback address with a temporary
// session, and the logout page.
#include "dev_server.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace zeldev {

namespace {
// Only the title is escaped here. The body goes in as raw HTML, so a caller must escape any text
// from a request or the store before passing it.
QByteArray page(const QString &title, const QString &body)
{
    return (QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") +
            title.toHtmlEscaped() +
            QStringLiteral("</title><style>body{font-family:sans-serif;max-width:420px;margin:4em "
                           "auto}a.user{display:block;padding:.8em;margin:.4em 0;border:1px solid "
                           "#ccc;border-radius:8px;text-decoration:none;color:#222}</style></head>"
                           "<body>") +
            body + QStringLiteral("</body></html>"))
        .toUtf8();
}
} // namespace

// Without a chosen user this answers with the list of users, whose links lead back here with
// "user" filled in. That second request ends in the redirect to the client.
HttpResponse DevServer::handleSignIn(const HttpRequest &request)
{
    if (request.method != "GET" || request.path != QLatin1String("/auth/signin"))
        return HttpResponse::json(404, Json{{"message", "Not found"}});
    const QString returnUrl =
        request.query.queryItemValue(QStringLiteral("returnUrl"), QUrl::FullyDecoded);
    // Checked before anything else is done, since a temporary session is later appended to this
    // very address.
    if (!isLoopbackReturn(returnUrl))
        return HttpResponse::html(
            400, page(QStringLiteral("Sign-in"),
                      QStringLiteral(
                          "<p>The return address must be the client's loopback address.</p>")));
    // An explicit "user" wins over the automatic one. An m_autoSignInUser of 0 means that there is
    // none, and the list is shown.
    QString chosen = request.query.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded);
    if (chosen.isEmpty() && m_autoSignInUser != 0)
        chosen = QString::number(m_autoSignInUser);
    const QString domain =
        request.query.queryItemValue(QStringLiteral("domain"), QUrl::FullyDecoded);
    // Accepts a host name or a bracketed IPv6 address, each with an optional port:
    // "chat.example.org:8443" and "[::1]:443" match, "a/b" does not. An empty domain is allowed
    // and simply not passed on.
    static const QRegularExpression domainShape(
        QStringLiteral("^([A-Za-z0-9.-]+|\\[[0-9A-Fa-f:]+\\])(:[0-9]{1,5})?$"));
    if (!domain.isEmpty() && !domainShape.match(domain).hasMatch())
        return HttpResponse::html(400,
                                  page(QStringLiteral("Sign-in"),
                                       QStringLiteral("<p>The domain is not a host name.</p>")));
    if (!chosen.isEmpty()) {
        bool numeric = false;
        const qint64 asId = chosen.toLongLong(&numeric);
        // A value that parses as a number is looked up only as an id, anything else as a login. So
        // "5" means the user with id 5.
        const auto userId =
            numeric ? m_store.scalar(QStringLiteral("SELECT id FROM users WHERE id = ?"), {asId})
                    : m_store.scalar(QStringLiteral("SELECT id FROM users WHERE "
                                                    "json_extract(doc, '$.login') = ?"),
                                     {chosen});
        if (!userId)
            return HttpResponse::html(
                404, page(QStringLiteral("Sign-in"), QStringLiteral("<p>No such demo user.</p>")));
        QUrl callback(returnUrl);
        QUrlQuery query(callback);
        // Any "tmpsid" already in the return address is dropped first, so the client finds exactly
        // one. Its other query items stay as they are.
        query.removeAllQueryItems(QStringLiteral("tmpsid"));
        // The session is created only now, after the user was found, so a failed choice leaves
        // none behind.
        query.addQueryItem(QStringLiteral("tmpsid"), createTmpsid(userId->toLongLong()));
        if (!domain.isEmpty()) {
            query.removeAllQueryItems(QStringLiteral("domain"));
            query.addQueryItem(QStringLiteral("domain"), domain);
        }
        callback.setQuery(query);
        return HttpResponse::redirect(callback.toString(QUrl::FullyEncoded).toUtf8());
    }
    QString body = QStringLiteral("<h1>Zelvaro dev sign-in</h1><p>Choose a demo user:</p>");
    QSqlQuery q = m_store.exec(QStringLiteral("SELECT id, doc FROM users ORDER BY id"));
    while (q.next()) {
        const Json user = DevStore::parse(q.value(1));
        // A user without a "status" is compared as an empty string and therefore listed.
        if (user.value("status", Json("")) == "deleted")
            continue;
        QUrl link(QStringLiteral("/auth/signin"));
        QUrlQuery lq;
        // QUrlQuery expects values that are already encoded. Left raw, a return address ending in
        // "?a=1&b=2" would be cut at the "&", and "b" would become a parameter of this page;
        // encoded, that tail is "%3Fa%3D1%26b%3D2".
        lq.addQueryItem(QStringLiteral("returnUrl"),
                        QString::fromLatin1(QUrl::toPercentEncoding(returnUrl)));
        lq.addQueryItem(QStringLiteral("user"), QString::number(q.value(0).toLongLong()));
        if (!domain.isEmpty())
            lq.addQueryItem(QStringLiteral("domain"),
                            QString::fromLatin1(QUrl::toPercentEncoding(domain)));
        link.setQuery(lq);
        // The link is escaped as HTML on top of its URL encoding, because the "&" between its
        // parameters stands inside an attribute. Nick and login are escaped here too, as page()
        // inserts the body raw.
        body += QStringLiteral("<a class=\"user\" href=\"") +
                link.toString(QUrl::FullyEncoded).toHtmlEscaped() + QStringLiteral("\">") +
                QString::fromStdString(user.value("nick", std::string("User"))).toHtmlEscaped() +
                QStringLiteral(" &middot; ") +
                QString::fromStdString(user.value("login", std::string())).toHtmlEscaped() +
                QStringLiteral("</a>");
    }
    return HttpResponse::html(200, page(QStringLiteral("Sign-in"), body));
}

// The slash added to site() makes the match end at the port: a site on ":80" does not match a
// target on ":8080". An empty or foreign target gets the plain signed-out page.
HttpResponse DevServer::handleLogoutPage(const HttpRequest &request)
{
    const QString target =
        request.query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    // Only addresses of this server are followed, so the page is no open redirect.
    if (!target.isEmpty() && target.startsWith(site() + QLatin1Char('/')))
        return HttpResponse::redirect(QUrl(target).toString(QUrl::FullyEncoded).toUtf8());
    return HttpResponse::html(
        200, page(QStringLiteral("Signed out"), QStringLiteral("<h1>You are signed out</h1>")));
}

} // namespace zeldev
