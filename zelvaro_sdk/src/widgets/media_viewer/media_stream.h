#pragma once

#include <QIODevice>
#include <QList>
#include <QPointer>
#include <QUrl>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace zel {

// A file of the signed-in server read as it arrives, for a player that cannot
// carry the session itself: a device over the session's request, so the bearer
// stays in the request factory and never reaches the player. At most
// kBufferBytes wait unread in memory; beyond that the transfer waits for the
// reader, so a file of any size plays in bounded memory.
//
// When asked for, and the server answers byte ranges and names the file's size,
// the device is random-access: a seek outside what waits unread ends the transfer and asks
// for the rest of the file from there ("Range: bytes=pos-"), through the same
// session request. Otherwise it is sequential and refuses to seek.
//
// A random-access reader takes a read of nothing, or nothing available, for the
// end of the file (the player's GStreamer source does): while the transfer
// runs, the bytes available are those up to the end of the file, and a read
// waits, in a local event loop and at most kHeadTimeoutMs, until some bytes
// have come or the transfer has ended; it hands over what has come without
// waiting for more.
class MediaStream : public QIODevice
{
    Q_OBJECT
public:
    static constexpr qint64 kBufferBytes = 4LL * 1024 * 1024;
    // Longest wait for the answer's head; once bytes flow a paused player may
    // hold the transfer back as long as it likes.
    static constexpr int kHeadTimeoutMs = 30000;
    // Bytes already read that stay at hand (up to twice as many at times) for a reader stepping
    // back a little (a demuxer probing a header does, many times).
    static constexpr qint64 kBehindBytes = 1024 * 1024;

    enum class Status { connecting, streaming, finished, failed };
    // Whether the stream may become random-access when the server answers
    // ranges. The player is handed a sequential one: its GStreamer source reads
    // a random-access device on the GUI thread and takes a read that must wait
    // for the network for the end of the file.
    enum class Access { sequential, randomAccess };

    MediaStream(QNetworkAccessManager &network, const QUrl &url, QObject *parent = nullptr,
                Access access = Access::sequential);
    ~MediaStream() override;

    Status status() const { return m_status; }
    // Bytes the server announced (-1 when it did not) and bytes handed to the reader.
    qint64 totalBytes() const { return m_total; }
    qint64 deliveredBytes() const { return m_delivered; }
    // Bytes of the running transfer that have come and wait unread.
    qint64 bufferedBytes() const;

    // Known once the head has come: random-access when the server answers ranges.
    bool isSequential() const override { return !m_seekable; }
    qint64 size() const override;
    bool seek(qint64 pos) override;
    qint64 bytesAvailable() const override;
    // The end is where the server's answer ended, not a moment without bytes.
    bool atEnd() const override;
    void close() override;

Q_SIGNALS:
    // The server answered with the file: bytes are on their way.
    void started();
    // No file: a refused address, a status outside 2xx, a network error or
    // timeout before the head.
    void failed();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void request(qint64 from);
    // Wakes a waiting read, or tells the reader that bytes have come.
    void announce(bool bytes = true);
    // False when the stream was destroyed while it waited.
    bool waitForBytes();
    void dropReply();
    void onHead();
    void onFinished();
    void fail();
    void setStatus(Status status);

    QNetworkAccessManager &m_network;
    QUrl m_url;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_headTimer = nullptr;
    Status m_status = Status::connecting;
    qint64 m_total = -1;
    qint64 m_delivered = 0;
    // Where in the file the current transfer's next unread byte lies.
    qint64 m_offset = 0;
    // The last bytes read from the transfer, up to m_offset; and where the
    // reader is, at most m_behind.size() before m_offset.
    QByteArray m_behind;
    qint64 m_readPos = 0;
    // Where the current transfer was asked to start.
    qint64 m_requestedFrom = 0;
    Access m_access = Access::sequential;
    bool m_seekable = false;
    // The first head has come: later transfers are the same stream going on.
    bool m_started = false;
    // The reads waiting for bytes, the innermost last.
    QList<QEventLoop *> m_waits;
};

} // namespace zel
