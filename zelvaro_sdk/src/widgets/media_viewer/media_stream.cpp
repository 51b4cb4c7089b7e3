#include "widgets/media_viewer/media_stream.h"

#include "api/http/session_request.h"
#include "widgets/media_viewer/media_fetcher.h"
#include "widgets/media_viewer/media_store.h"

namespace zel {

MediaStream::MediaStream(const QUrl &url, QObject *parent, int stallMs)
    : QIODevice(parent)
    , m_stallMs(stallMs)
{
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    const bool web = url.isValid() && (url.scheme() == QLatin1String("https") ||
                                       url.scheme() == QLatin1String("http"));
    if (web) {
        m_store = std::make_shared<MediaStore>();
        if (!m_store->open())
            m_store.reset();
    }
    if (!m_store) {
        setErrorString(web ? QStringLiteral("no room for a temporary file")
                           : QStringLiteral("not a web address"));
        QMetaObject::invokeMethod(this, &MediaStream::onFailed, Qt::QueuedConnection);
        return;
    }
    // The request is made here, where the session lives; the download's thread
    // only sends it.
    m_fetcher = new MediaFetcher(sessionRequest(url), m_store, stallMs);
    m_fetcher->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_fetcher, &QObject::deleteLater);
    connect(m_fetcher, &MediaFetcher::head, this, &MediaStream::onHead);
    connect(m_fetcher, &MediaFetcher::arrived, this, &MediaStream::onArrived);
    connect(m_fetcher, &MediaFetcher::complete, this, &MediaStream::onComplete);
    connect(m_fetcher, &MediaFetcher::failed, this, &MediaStream::onFailed);
    m_thread.setObjectName(QStringLiteral("media-download"));
    m_thread.start();
    QMetaObject::invokeMethod(m_fetcher, &MediaFetcher::start, Qt::QueuedConnection);
}

MediaStream::~MediaStream()
{
    stopFetching();
}

void MediaStream::stopFetching()
{
    if (!m_fetcher)
        return;
    // The download and its network end on their own thread; the fetcher goes
    // with the thread.
    QMetaObject::invokeMethod(m_fetcher, &MediaFetcher::stop, Qt::BlockingQueuedConnection);
    m_fetcher = nullptr;
    m_thread.quit();
    m_thread.wait();
}

qint64 MediaStream::storedBytes() const
{
    return m_store ? m_store->storedBytes() : 0;
}

QString MediaStream::storeFileName() const
{
    return m_store ? m_store->fileName() : QString();
}

qint64 MediaStream::size() const
{
    return m_total >= 0 ? m_total : bytesAvailable();
}

bool MediaStream::seek(qint64 pos)
{
    if (!m_seekable || !m_store || pos < 0 || pos > m_total || !QIODevice::seek(pos))
        return false;
    m_readPos = pos;
    m_store->setReaderAt(pos);
    // The download goes there now rather than at the first read.
    if (pos < m_total && m_fetcher && m_store->presentFrom(pos) == 0) {
        QMetaObject::invokeMethod(
            m_fetcher, [fetcher = m_fetcher, pos] { fetcher->fetchFrom(pos); },
            Qt::QueuedConnection);
    }
    return true;
}

qint64 MediaStream::bytesAvailable() const
{
    if (!m_store)
        return 0;
    // A random-access reader may count on the rest of the file: a read waits for it.
    if (m_seekable && m_status != Status::failed)
        return std::max<qint64>(0, m_total - m_readPos);
    return m_store->presentFrom(m_readPos);
}

bool MediaStream::atEnd() const
{
    if (!m_store || !isOpen())
        return true;
    const bool ended = m_status == Status::failed || m_store->failed();
    if (m_seekable)
        return m_readPos >= m_total || (ended && m_store->presentFrom(m_readPos) == 0);
    return (ended || m_status == Status::finished) && m_store->presentFrom(m_readPos) == 0;
}

void MediaStream::close()
{
    stopFetching();
    // The bytes kept on disk go with the reader.
    m_store.reset();
    QIODevice::close();
}

qint64 MediaStream::readData(char *data, qint64 maxSize)
{
    if (!m_store)
        return -1;
    // Before the head it is not known yet whether the reader may seek.
    if (maxSize <= 0 || m_status == Status::connecting)
        return 0;
    if (!m_seekable) {
        const qint64 read = m_store->read(m_readPos, data, maxSize);
        m_readPos += read;
        m_delivered += read;
        if (read == 0 && (m_status == Status::finished || m_status == Status::failed))
            return -1;
        return read;
    }
    const qint64 wanted = std::min(maxSize, m_total - m_readPos);
    if (wanted <= 0)
        return 0;
    if (m_store->presentFrom(m_readPos) < wanted && !m_store->failed()) {
        if (m_fetcher) {
            const qint64 at = m_readPos;
            QMetaObject::invokeMethod(
                m_fetcher, [fetcher = m_fetcher, at] { fetcher->fetchFrom(at); },
                Qt::QueuedConnection);
        }
        // No event loop while waiting: the player's source would read again
        // from inside this read. The download's thread wakes the wait.
        if (m_store->waitFor(m_readPos, wanted, m_stallMs) == MediaStore::Wait::stalled) {
            m_store->fail();
            QMetaObject::invokeMethod(this, &MediaStream::onFailed, Qt::QueuedConnection);
        }
    }
    // After a failure, what there is: the reader meets the end where it ends.
    const qint64 read = m_store->read(m_readPos, data, wanted);
    m_readPos += read;
    m_delivered += read;
    m_store->setReaderAt(m_readPos);
    return read;
}

qint64 MediaStream::writeData(const char *, qint64)
{
    return -1;
}

void MediaStream::onHead(qint64 total, bool ranges)
{
    if (m_status != Status::connecting)
        return;
    m_total = total;
    m_seekable = ranges && total >= 0;
    // Opened again, so that the device counts as random-access from here on.
    if (m_seekable)
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_status = Status::streaming;
    Q_EMIT started();
}

void MediaStream::onArrived()
{
    if (m_fetcher)
        m_fetcher->arrivalTaken();
    if (!m_seekable && isOpen())
        Q_EMIT readyRead();
}

void MediaStream::onComplete()
{
    if (m_status != Status::streaming)
        return;
    m_status = Status::finished;
    stopFetching();
    if (!m_seekable) {
        if (m_total < 0)
            m_total = storedBytes();
        Q_EMIT readyRead();
        Q_EMIT readChannelFinished();
    }
    Q_EMIT downloaded();
}

void MediaStream::onFailed()
{
    if (m_status == Status::failed || m_status == Status::finished)
        return;
    m_status = Status::failed;
    if (errorString().isEmpty() || errorString() == QLatin1String("Unknown error"))
        setErrorString(QStringLiteral("the download failed"));
    stopFetching();
    if (m_store)
        m_store->fail();
    // A sequential reader learns of the end by reading.
    if (!m_seekable && isOpen())
        Q_EMIT readyRead();
    Q_EMIT failed();
}

} // namespace zel
