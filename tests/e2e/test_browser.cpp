// A stand-in for the system browser in sign-in tests: the client opens it with
// the sign-in address; it fetches that page and follows every redirect, the
// last of which leads to the client's loopback callback. What it does is
// appended to the file named by ZEL_TEST_BROWSER_LOG, one line per request.
//
// ZEL_TEST_BROWSER_MODE changes what it does at the callback:
//   "probe"         first a site-icon request, the callback without "tmpsid",
//                   and forged callbacks with a temporary session but without
//                   the wait's "state" and with a wrong one
//   "empty_tmpsid"  the callback with an empty "tmpsid"
//   "switch:<site>" signs in at another server instead (as a federated sign-in
//                   would), whose host the callback names in "domain"
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {
QFile logFile;

void note(const QString &line)
{
    if (logFile.isOpen()) {
        logFile.write(line.toUtf8() + '\n');
        logFile.flush();
    }
}

struct Reply
{
    int status = 0;
    QByteArray location;
};

Reply fetch(QNetworkAccessManager &nam, const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(15000);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    const QString extra = qEnvironmentVariable("ZELVARO_EXTRA_CA");
    if (!extra.isEmpty()) {
        QList<QSslCertificate> cas = tls.caCertificates();
        cas += QSslCertificate::fromPath(extra);
        tls.setCaCertificates(cas);
    }
    request.setSslConfiguration(tls);
    QNetworkReply *reply = nam.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Reply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.location = reply->rawHeader("Location");
    // The path only: the query of a callback carries the temporary session.
    note(QStringLiteral("GET %1 %2")
             .arg(url.path().isEmpty() ? QStringLiteral("/") : url.path())
             .arg(result.status));
    reply->deleteLater();
    return result;
}

bool isLoopbackCallback(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") &&
           (url.host() == QLatin1String("localhost") || url.host() == QLatin1String("127.0.0.1"));
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString logPath = qEnvironmentVariable("ZEL_TEST_BROWSER_LOG");
    if (!logPath.isEmpty()) {
        logFile.setFileName(logPath);
        logFile.open(QIODevice::Append);
    }
    if (argc < 2) {
        note(QStringLiteral("no address"));
        return 2;
    }
    QUrl url = QUrl::fromUserInput(QString::fromLocal8Bit(argv[1]));
    note(QStringLiteral("open %1").arg(url.path()));
    const QString mode = qEnvironmentVariable("ZEL_TEST_BROWSER_MODE");
    if (mode.startsWith(QLatin1String("switch:"))) {
        const QUrl other(mode.mid(7));
        QUrlQuery query(url);
        const QString returnUrl =
            query.queryItemValue(QStringLiteral("returnUrl"), QUrl::FullyDecoded);
        QUrl signin(other);
        signin.setPath(QStringLiteral("/auth/signin"));
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("returnUrl"),
                       QString::fromLatin1(QUrl::toPercentEncoding(returnUrl)));
        q.addQueryItem(QStringLiteral("domain"),
                       QString::fromLatin1(QUrl::toPercentEncoding(other.host() + QLatin1Char(':') +
                                                                   QString::number(other.port()))));
        signin.setQuery(q);
        url = signin;
    }
    QNetworkAccessManager nam;
    for (int hop = 0; hop < 10; ++hop) {
        if (isLoopbackCallback(url)) {
            if (mode == QLatin1String("probe")) {
                QUrl icon(url);
                icon.setPath(QStringLiteral("/favicon.ico"));
                icon.setQuery(QString());
                fetch(nam, icon);
                QUrl bare(url);
                QUrlQuery q(bare);
                q.removeAllQueryItems(QStringLiteral("tmpsid"));
                bare.setQuery(q);
                fetch(nam, bare);
                // What a page that found the port could send: its own session.
                QUrl forged(url);
                QUrlQuery f(forged);
                f.removeAllQueryItems(QStringLiteral("state"));
                forged.setQuery(f);
                fetch(nam, forged);
                f.addQueryItem(QStringLiteral("state"), QStringLiteral("guessed"));
                forged.setQuery(f);
                fetch(nam, forged);
            } else if (mode == QLatin1String("empty_tmpsid")) {
                QUrlQuery q(url);
                q.removeAllQueryItems(QStringLiteral("tmpsid"));
                q.addQueryItem(QStringLiteral("tmpsid"), QString());
                url.setQuery(q);
            }
        }
        const Reply reply = fetch(nam, url);
        if (reply.status < 300 || reply.status >= 400 || reply.location.isEmpty())
            return reply.status == 200 ? 0 : 1;
        url = url.resolved(QUrl::fromEncoded(reply.location));
    }
    note(QStringLiteral("too many redirects"));
    return 1;
}
