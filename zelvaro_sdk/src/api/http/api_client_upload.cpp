// The multipart upload of ApiClient: one local file, streamed from disk.
#include "api/http/api_client.h"

#include "api/config.h"
#include "utils/clock.h"
#include "utils/logger.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMimeDatabase>

#include <stdexcept>

namespace zel {

// Matches by name alone, so the file's content plays no part. The first lookup takes what follows
// the last backslash (C:\docs\a.pdf gives a.pdf); without one, lastIndexOf is -1 and the whole
// path is used. The second takes what follows the last slash. A specific type from either wins,
// and an unknown ending yields the database's default type, not none.
std::optional<QString> ApiClient::contentTypeFor(const QString &filePath)
{
    static const QMimeDatabase db;
    const QString afterBackslash = filePath.mid(filePath.lastIndexOf(u'\\') + 1);
    const QMimeType byExtension = db.mimeTypeForFile(afterBackslash, QMimeDatabase::MatchExtension);
    std::optional<QString> first;
    if (byExtension.isValid()) {
        first = byExtension.name();
        if (!byExtension.isDefault())
            return first;
    }
    const QMimeType byName =
        db.mimeTypeForFile(QFileInfo(filePath).fileName(), QMimeDatabase::MatchExtension);
    if (byName.isValid() && !byName.isDefault())
        return byName.name();
    return byName.isValid() ? std::optional<QString>(byName.name()) : first;
}

QByteArray ApiClient::dispositionFileName(const QString &fileName)
{
    // A quote, CR or LF would end the parameter or the header line: escape
    // them as form submissions do.
    QByteArray out;
    // Comparing single bytes is sound because UTF-8 uses no byte below 0x80 inside a multi-byte
    // character. For example, a"b.txt becomes a%22b.txt, while a percent sign already in the name
    // stays as it is.
    for (const char c : fileName.toUtf8()) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

// An unreadable file raises std::runtime_error before anything is sent or reported. Failures from
// the exchange onwards go through the fail helpers.
QCoro::Task<Json> ApiClient::multipartRequest(QString accId, QString filePath)
{
    const QUrl url(Config::apiRest(QStringLiteral("upload")));
    const QString host = url.host();
    const QString label = QStringLiteral("rest:upload");
    auto headersTask = getHeaders();
    HttpHeaders headers = co_await std::move(headersTask);
    // The multipart layer sets the content type with its boundary.
    headers.removeIf([](const auto &h) { return h.first == "Content-Type"; });

    auto *file = new QFile(filePath);
    if (!file->open(QIODevice::ReadOnly)) {
        // The text is taken before the delete because it belongs to the file object, which has no
        // parent yet and must be freed by hand here.
        const QString error = file->errorString();
        delete file;
        throw std::runtime_error(
            QString(QLatin1String("cannot read the file to upload: ") + error).toStdString());
    }
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart field;
    field.setHeader(QNetworkRequest::ContentDispositionHeader,
                    QByteArray("form-data; name=\"accId\""));
    field.setBody(accId.toUtf8());
    multipart->append(field);
    QHttpPart part;
    const QByteArray disposition = QByteArray("form-data; name=\"file\"; filename=\"") +
                                   dispositionFileName(QFileInfo(filePath).fileName()) + '"';
    part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
    part.setHeader(QNetworkRequest::ContentTypeHeader,
                   contentTypeFor(filePath).value_or(QStringLiteral("application/octet-stream")));
    part.setBodyDevice(file);
    // setBodyDevice does not take ownership. The part reads from the file while sending, so the
    // file has to live exactly as long as the multipart.
    file->setParent(multipart);
    multipart->append(part);

    slog().info(QString(57, u'-'));
    slog().info(QLatin1String("[rest-req] ") + url.toString() + QLatin1String(": ") + accId);
    // Started after the headers and the file are ready, so elapsed covers the exchange alone.
    const qint64 start = clock().monotonicMs();
    // The budget bounds the wait for the head, and the reply body gets the rest: a head after
    // 119.5 s still leaves the body 1 s.
    auto sendTask = send(RequestFactory::instance().build(url, headers, Config::apiCurrentUrl()),
                         "POST", {}, multipart, kUploadBudgetMs, false);
    const Exchange exchange = co_await std::move(sendTask);
    const qint64 elapsed = clock().monotonicMs() - start;
    if (exchange.failed)
        failTransport(exchange, elapsed, host, label, false);
    failIfTooLarge(exchange, elapsed, host, label);
    // Used for the log alone; parsing below goes back to the raw bytes and their own content type.
    // Bytes that are not valid UTF-8 are logged with replacement characters.
    const QString text = decodeReplyText(exchange.body, "text/plain; charset=utf-8")
                             .value_or(QString::fromUtf8(exchange.body));
    slog().info(QLatin1String("[rest-res] ") + QString::number(exchange.status) +
                QLatin1String(": ") + text);
    slog().info(QString(57, u'-'));

    Json reply;
    try {
        // Parsing comes before the status check, so an empty HTTP 500 reply fails here, while one
        // holding a JSON object passes and is caught by the range check below.
        reply = parseJsonObjectResponse(exchange.body, exchange.contentType, exchange.status);
    } catch (const RpcException &failure) {
        failWith(failure, elapsed, host, label);
    }
    if (exchange.status < 200 || exchange.status > 299)
        failWith(RpcException(httpStatusReason(exchange.status),
                              QLatin1String("Upload failed with HTTP ") +
                                  QString::number(exchange.status),
                              exchange.status),
                 elapsed, host, label);
    reportApiResult(elapsed, host, label, true, exchange.status);
    co_return reply;
}

} // namespace zel
