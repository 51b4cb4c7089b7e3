#include "widgets/media_viewer/media_stream.h"

#include "api/http/session_request.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

#include <cstring>

namespace zel {

namespace {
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

MediaStream::MediaStream(QNetworkAccessManager &network, const QUrl &url, QObject *parent,
                         Access access)
    : QIODevice(parent)
    , m_network(network)
    , m_url(url)
    , m_access(access)
{
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        QMetaObject::invokeMethod(this, &MediaStream::fail, Qt::QueuedConnection);
        return;
    }
    m_headTimer = new QTimer(this);
    m_headTimer->setSingleShot(true);
    connect(m_headTimer, &QTimer::timeout, this, &MediaStream::fail);
    request(0);
}

MediaStream::~MediaStream()
{
    dropReply();
}

void MediaStream::request(qint64 from)
{
    dropReply();
    QNetworkRequest r = sessionRequest(m_url);
    if (m_started)
        r.setRawHeader("Range", "bytes=" + QByteArray::number(from) + '-');
    m_requestedFrom = from;
    m_offset = from;
    m_readPos = from;
    m_behind.clear();
    m_status = Status::connecting;
    m_reply = m_network.get(r);
    m_reply->setReadBufferSize(kBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &MediaStream::onHead);
    connect(m_reply, &QIODevice::readyRead, this, [this] {
        if (m_status == Status::streaming)
            announce();
    });
    connect(m_reply, &QNetworkReply::finished, this, &MediaStream::onFinished);
    m_headTimer->start(kHeadTimeoutMs);
}

void MediaStream::announce(bool bytes)
{
    if (!m_waits.isEmpty()) {
        for (QEventLoop *wait : std::as_const(m_waits))
            wait->quit();
        return;
    }
    if (bytes)
        Q_EMIT readyRead();
}

bool MediaStream::waitForBytes()
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(kHeadTimeoutMs);
    m_waits.append(&loop);
    const QPointer<MediaStream> alive(this);
    while (alive && limit.isActive() &&
           (m_status == Status::connecting ||
            (m_status == Status::streaming && m_reply && m_reply->bytesAvailable() == 0)))
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!alive)
        return false;
    m_waits.removeOne(&loop);
    return true;
}

void MediaStream::dropReply()
{
    if (!m_reply)
        return;
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
    m_reply.clear();
}

qint64 MediaStream::size() const
{
    return m_total >= 0 ? m_total : bytesAvailable();
}

bool MediaStream::seek(qint64 pos)
{
    if (!m_seekable || pos < 0 || pos > m_total || m_status == Status::failed)
        return false;
    if (!QIODevice::seek(pos))
        return false;
    // Among the bytes just read: served from those.
    if (pos < m_offset && pos >= m_offset - m_behind.size()) {
        m_readPos = pos;
        return true;
    }
    // Within what waits unread, or where the running transfer goes on: skip to
    // it and keep the transfer.
    const qint64 waiting = bufferedBytes();
    const bool flowing = m_status == Status::streaming || m_status == Status::connecting;
    const qint64 ahead = pos - m_offset;
    if (ahead >= 0 && (ahead < waiting || (ahead == waiting && flowing))) {
        if (ahead == 0 || m_reply->skip(ahead) == ahead) {
            if (ahead > 0)
                m_behind.clear();
            m_offset = pos;
            m_readPos = pos;
            return true;
        }
    }
    if (pos == m_total) {
        // Nothing left to ask for: the reader meets the end.
        dropReply();
        m_headTimer->stop();
        m_offset = pos;
        m_readPos = pos;
        m_behind.clear();
        setStatus(Status::finished);
        return true;
    }
    request(pos);
    return true;
}

qint64 MediaStream::bufferedBytes() const
{
    return (m_status == Status::streaming || m_status == Status::finished) && m_reply
               ? m_reply->bytesAvailable()
               : 0;
}

qint64 MediaStream::bytesAvailable() const
{
    const qint64 waiting = bufferedBytes();
    // A random-access reader counts on the bytes up to the end while the
    // transfer runs; a read of them waits for them.
    if (m_seekable && (m_status == Status::connecting || m_status == Status::streaming))
        return std::max(waiting, m_total - m_readPos);
    return waiting + (m_offset - m_readPos) + (m_seekable ? 0 : QIODevice::bytesAvailable());
}

bool MediaStream::atEnd() const
{
    if (m_status == Status::connecting || m_status == Status::streaming)
        return false;
    return bytesAvailable() == 0;
}

void MediaStream::close()
{
    dropReply();
    QIODevice::close();
}

qint64 MediaStream::readData(char *data, qint64 maxSize)
{
    if (m_readPos < m_offset) {
        const qint64 count = std::min(maxSize, m_offset - m_readPos);
        const qint64 from = m_behind.size() - (m_offset - m_readPos);
        std::memcpy(data, m_behind.constData() + from, size_t(count));
        m_readPos += count;
        m_delivered += count;
        return count;
    }
    // Gone while waiting: nothing of it may be touched any more.
    if (m_seekable && maxSize > 0 && !waitForBytes())
        return -1;
    if (!m_reply || m_status == Status::connecting || m_status == Status::failed)
        return m_status == Status::connecting ? 0 : -1;
    const qint64 read = m_reply->read(data, maxSize);
    if (read > 0) {
        m_delivered += read;
        m_offset += read;
        m_readPos = m_offset;
        if (m_seekable) {
            m_behind.append(data, read);
            // Trimmed now and then rather than on every read.
            if (m_behind.size() > 2 * kBehindBytes)
                m_behind.remove(0, m_behind.size() - kBehindBytes);
        }
    }
    if (read == 0 && m_status == Status::finished)
        return -1;
    return std::max<qint64>(read, 0);
}

qint64 MediaStream::writeData(const char *, qint64)
{
    return -1;
}

void MediaStream::onHead()
{
    if (m_status != Status::connecting || !m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A redirect's head comes first; the request factory follows same-site ones.
    if (!status.isValid() || (status.toInt() >= 300 && status.toInt() < 400))
        return;
    if (status.toInt() < 200 || status.toInt() > 299) {
        fail();
        return;
    }
    m_headTimer->stop();
    const auto [first, total] = contentRange(m_reply->rawHeader("Content-Range"));
    if (m_started) {
        // A later part must start where it was asked to; anything else ends
        // the stream rather than hand over the wrong bytes.
        if (status.toInt() != 206 || first != m_requestedFrom) {
            fail();
            return;
        }
        setStatus(Status::streaming);
        if (m_reply->bytesAvailable() > 0)
            announce();
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (status.toInt() == 206 && total >= 0)
        m_total = total;
    else if (length.isValid())
        m_total = length.toLongLong();
    const bool ranges =
        status.toInt() == 206 || m_reply->rawHeader("Accept-Ranges").trimmed().toLower() == "bytes";
    if (m_access == Access::randomAccess && ranges && m_total >= 0) {
        m_seekable = true;
        // Opened again so that the device counts as random-access from here on.
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    m_started = true;
    setStatus(Status::streaming);
    Q_EMIT started();
    if (m_reply && m_reply->bytesAvailable() > 0)
        announce();
}

void MediaStream::onFinished()
{
    if (!m_reply)
        return;
    if (m_status == Status::connecting)
        onHead();
    if (m_status == Status::connecting) {
        fail();
        return;
    }
    if (m_status != Status::streaming)
        return;
    // A transfer that broke off still hands over what arrived; the player
    // meets the end there.
    setStatus(Status::finished);
    // A random-access reader learns of the end by reading; told of it, the
    // player's source ends the whole stream, though it may yet seek back.
    if (!m_waits.isEmpty() || m_seekable) {
        announce(false);
        return;
    }
    Q_EMIT readyRead();
    Q_EMIT readChannelFinished();
}

void MediaStream::fail()
{
    if (m_status == Status::failed || m_status == Status::finished)
        return;
    if (m_headTimer)
        m_headTimer->stop();
    const bool wasStreaming = m_status == Status::streaming;
    if (m_reply) {
        m_reply->disconnect(this);
        QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
        m_reply->deleteLater();
    }
    m_reply.clear();
    setStatus(m_started ? Status::finished : Status::failed);
    if (!m_started) {
        Q_EMIT failed();
    } else if (!m_waits.isEmpty() || m_seekable) {
        announce(false);
    } else if (!wasStreaming) {
        // A later part that did not come: the reader meets the end here.
        Q_EMIT readyRead();
        Q_EMIT readChannelFinished();
    }
}

void MediaStream::setStatus(Status status)
{
    m_status = status;
}

} // namespace zel
