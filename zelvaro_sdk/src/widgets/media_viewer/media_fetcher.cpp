#include "widgets/media_viewer/media_fetcher.h"

#include "widgets/media_viewer/media_store.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

namespace zel {

namespace {
// What the network holds for the download before it stops reading the socket.
constexpr qint64 kReadBufferBytes = 1024 * 1024;
constexpr qint64 kChunkBytes = 256 * 1024;

// The first byte and the file's size of "bytes first-last/size"; -1 for what is
// not there.
std::pair<qint64, qint64> contentRange(const QByteArray &header)
{
    static const QRegularExpression form(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+|\\*)$"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(header.trimmed()));
    if (!m.hasMatch())
        return {-1, -1};
    bool ok = false;
    const qint64 size = m.captured(3).toLongLong(&ok);
    return {m.captured(1).toLongLong(), ok ? size : -1};
}
} // namespace

MediaFetcher::MediaFetcher(QNetworkRequest request, std::shared_ptr<MediaStore> store, int stallMs)
    : m_request(std::move(request))
    , m_store(std::move(store))
    , m_stallMs(stallMs)
{}

MediaFetcher::~MediaFetcher()
{
    dropReply();
}

void MediaFetcher::start()
{
    m_network = new QNetworkAccessManager(this);
    request(0);
}

void MediaFetcher::request(qint64 from)
{
    dropReply();
    QNetworkRequest r = m_request;
    r.setRawHeader("Range", "bytes=" + QByteArray::number(from) + '-');
    // Ranges count the file's own bytes: a compressed answer would put them elsewhere.
    r.setRawHeader("Accept-Encoding", "identity");
    // A download that stops sending ends with an error instead of leaving the reader waiting.
    r.setTransferTimeout(m_stallMs);
    m_from = from;
    m_at = from;
    m_headSeen = false;
    m_store->setTransferAt(from);
    m_reply = m_network->get(r);
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &MediaFetcher::onHead);
    connect(m_reply, &QIODevice::readyRead, this, &MediaFetcher::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &MediaFetcher::onFinished);
}

void MediaFetcher::dropReply()
{
    if (!m_reply)
        return;
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
    m_reply.clear();
}

void MediaFetcher::fetchFrom(qint64 at)
{
    if (!m_ranges || m_over || !m_network)
        return;
    const qint64 gap = m_store->firstMissing(at);
    if (gap >= m_total)
        return;
    // The running download comes there soon enough.
    if (m_reply && m_at <= gap && gap - m_at <= kNearBytes)
        return;
    request(gap);
}

void MediaFetcher::stop()
{
    m_over = true;
    dropReply();
    m_store->setTransferAt(-1);
    delete m_network;
    m_network = nullptr;
}

void MediaFetcher::onHead()
{
    if (m_headSeen || !m_reply)
        return;
    const QVariant code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A redirect's head comes first; the request factory follows same-site ones.
    if (!code.isValid() || (code.toInt() >= 300 && code.toInt() < 400))
        return;
    m_headSeen = true;
    const int status = code.toInt();
    if (status == 206) {
        const auto [first, total] = contentRange(m_reply->rawHeader("Content-Range"));
        // Anything but the part asked for would put bytes at the wrong place.
        if (first != m_from || (m_started && total != m_total)) {
            fail();
            return;
        }
        if (!m_started) {
            m_started = true;
            m_total = total;
            m_ranges = total >= 0;
            Q_EMIT head(m_total, m_ranges);
        }
        return;
    }
    // The whole file instead of a part: fine for the first request only.
    if (status == 200 && !m_started) {
        m_started = true;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_total = length.isValid() ? length.toLongLong() : -1;
        Q_EMIT head(m_total, false);
        return;
    }
    fail();
}

void MediaFetcher::onReadyRead()
{
    if (!m_headSeen || !m_reply)
        return;
    QByteArray chunk;
    while (m_reply && m_reply->bytesAvailable() > 0) {
        chunk.resize(std::min(kChunkBytes, m_reply->bytesAvailable()));
        const qint64 read = m_reply->read(chunk.data(), chunk.size());
        if (read <= 0)
            break;
        if ((m_total >= 0 && m_at + read > m_total) ||
            !m_store->write(m_at, chunk.constData(), read)) {
            fail();
            return;
        }
        m_at += read;
        m_store->setTransferAt(m_at);
    }
    if (!m_arrivalTold.exchange(true))
        Q_EMIT arrived();
    // Met bytes an earlier download brought: go on from past them instead.
    if (m_ranges && m_at < m_total && m_store->presentFrom(m_at) > kNearBytes) {
        dropReply();
        fetchNext();
    }
}

void MediaFetcher::onFinished()
{
    const QPointer<QNetworkReply> reply = m_reply;
    if (!reply)
        return;
    onHead();
    if (m_reply != reply || m_over)
        return;
    // The last bytes; reading them may also move the download elsewhere.
    onReadyRead();
    if (m_reply != reply || m_over)
        return;
    const bool broken = m_reply->error() != QNetworkReply::NoError || !m_headSeen;
    if (broken || (m_total >= 0 && m_at < m_total)) {
        fail();
        return;
    }
    dropReply();
    if (m_ranges) {
        fetchNext();
        return;
    }
    m_over = true;
    m_total = m_at;
    m_store->setTransferAt(-1);
    Q_EMIT complete();
}

void MediaFetcher::fetchNext()
{
    const qint64 reader = std::min(m_store->readerAt(), m_total);
    qint64 gap = m_store->firstMissing(reader);
    if (gap >= m_total)
        gap = m_store->firstMissing(0);
    if (gap < m_total) {
        request(gap);
        return;
    }
    m_over = true;
    m_store->setTransferAt(-1);
    Q_EMIT complete();
}

void MediaFetcher::fail()
{
    if (m_over)
        return;
    m_over = true;
    dropReply();
    m_store->fail();
    Q_EMIT failed();
}

} // namespace zel
