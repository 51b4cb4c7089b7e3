#include "widgets/media_viewer/media_stream.h"

#include "api/http/session_request.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace zel {

MediaStream::MediaStream(QNetworkAccessManager &network, const QUrl &url, QObject *parent)
    : QIODevice(parent)
{
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        QMetaObject::invokeMethod(this, &MediaStream::fail, Qt::QueuedConnection);
        return;
    }
    m_reply = network.get(sessionRequest(url));
    m_reply->setReadBufferSize(kBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &MediaStream::onHead);
    connect(m_reply, &QIODevice::readyRead, this, [this] {
        if (m_status == Status::streaming)
            Q_EMIT readyRead();
    });
    connect(m_reply, &QNetworkReply::finished, this, &MediaStream::onFinished);
    m_headTimer = new QTimer(this);
    m_headTimer->setSingleShot(true);
    connect(m_headTimer, &QTimer::timeout, this, &MediaStream::fail);
    m_headTimer->start(kHeadTimeoutMs);
}

MediaStream::~MediaStream()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

qint64 MediaStream::bytesAvailable() const
{
    const qint64 waiting = m_status == Status::streaming || m_status == Status::finished
                               ? (m_reply ? m_reply->bytesAvailable() : 0)
                               : 0;
    return waiting + QIODevice::bytesAvailable();
}

bool MediaStream::atEnd() const
{
    if (m_status == Status::connecting || m_status == Status::streaming)
        return false;
    return bytesAvailable() == 0;
}

void MediaStream::close()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply.clear();
    }
    QIODevice::close();
}

qint64 MediaStream::readData(char *data, qint64 maxSize)
{
    if (!m_reply || m_status == Status::connecting || m_status == Status::failed)
        return m_status == Status::connecting ? 0 : -1;
    const qint64 read = m_reply->read(data, maxSize);
    if (read > 0)
        m_delivered += read;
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
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
        m_total = length.toLongLong();
    setStatus(Status::streaming);
    Q_EMIT started();
    if (m_reply && m_reply->bytesAvailable() > 0)
        Q_EMIT readyRead();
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
    setStatus(wasStreaming ? Status::finished : Status::failed);
    if (!wasStreaming)
        Q_EMIT failed();
}

void MediaStream::setStatus(Status status)
{
    m_status = status;
}

} // namespace zel
