#pragma once

#include <QIODevice>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace zel {

// A file of the signed-in server read as it arrives, for a player that cannot
// carry the session itself: a sequential device over the session's request, so
// the bearer stays in the request factory and never reaches the player. At most
// kBufferBytes wait unread in memory; beyond that the transfer waits for the
// reader, so a file of any size plays in bounded memory.
class MediaStream : public QIODevice
{
    Q_OBJECT
public:
    static constexpr qint64 kBufferBytes = 4LL * 1024 * 1024;
    // Longest wait for the answer's head; once bytes flow a paused player may
    // hold the transfer back as long as it likes.
    static constexpr int kHeadTimeoutMs = 30000;

    enum class Status { connecting, streaming, finished, failed };

    MediaStream(QNetworkAccessManager &network, const QUrl &url, QObject *parent = nullptr);
    ~MediaStream() override;

    Status status() const { return m_status; }
    // Bytes the server announced (-1 when it did not) and bytes handed to the reader.
    qint64 totalBytes() const { return m_total; }
    qint64 deliveredBytes() const { return m_delivered; }

    bool isSequential() const override { return true; }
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
    void onHead();
    void onFinished();
    void fail();
    void setStatus(Status status);

    QPointer<QNetworkReply> m_reply;
    QTimer *m_headTimer = nullptr;
    Status m_status = Status::connecting;
    qint64 m_total = -1;
    qint64 m_delivered = 0;
};

} // namespace zel
