#include "widgets/media_viewer/preview_download.h"

#include "api/http/session_request.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace zel {

namespace {
std::unique_ptr<QNetworkAccessManager> g_network;
} // namespace

QNetworkAccessManager &PreviewDownloader::network()
{
    if (!g_network)
        g_network = std::make_unique<QNetworkAccessManager>();
    return *g_network;
}

void PreviewDownloader::resetForTest()
{
    if (!g_network)
        return;
    // Every transfer ends, and its waiting load with it.
    for (QNetworkReply *reply : g_network->findChildren<QNetworkReply *>())
        reply->abort();
}

QCoro::Task<PreviewDownload> PreviewDownloader::fetch(QString url, qint64 cap)
{
    PreviewDownload result;
    const QUrl address(url);
    if (!address.isValid() ||
        (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http"))) {
        co_return result;
    }
    QNetworkRequest request = sessionRequest(address);
    request.setTransferTimeout(kTransferTimeoutMs);
    QPointer<QNetworkReply> reply = network().get(request);
    bool overCap = false;
    auto received = std::make_shared<QByteArray>();
    // Aborted from the event loop: an abort finishes the reply, and with it this
    // coroutine, which must not happen inside the reply's own signal.
    auto refuse = [reply, &overCap] {
        overCap = true;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, refuse] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap)
            refuse();
    });
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, cap, received, refuse] {
        if (received->size() > cap)
            return;
        // What has arrived, at most one byte past the cap: read(n) reserves n
        // bytes before it reads, and the cap is up to a hundred megabytes.
        received->append(
            reply->read(std::min(reply->bytesAvailable(), cap + 1 - received->size())));
        if (received->size() > cap)
            refuse();
    });
    co_await qCoro(reply.data()).waitForFinished();
    if (!reply)
        co_return result;
    if (!overCap && received->size() <= cap)
        received->append(
            reply->read(std::min(reply->bytesAvailable(), cap + 1 - received->size())));
    if (received->size() > cap)
        overCap = true;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    reply->disconnect();
    reply->deleteLater();
    if (overCap) {
        result.outcome = PreviewDownload::Outcome::tooLarge;
    } else if (result.status != 0 && (result.status < 200 || result.status > 299)) {
        result.outcome = PreviewDownload::Outcome::httpStatus;
    } else if (error != QNetworkReply::NoError) {
        result.outcome = PreviewDownload::Outcome::network;
    } else {
        result.outcome = PreviewDownload::Outcome::ok;
        result.body = std::move(*received);
    }
    co_return result;
}

} // namespace zel
