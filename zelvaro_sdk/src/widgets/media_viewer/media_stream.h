#pragma once

#include <QIODevice>
#include <QThread>
#include <QUrl>

#include <memory>

namespace zel {

class MediaFetcher;
class MediaStore;

// A file of the signed-in server read as it arrives, for a player that cannot
// carry the session itself: a device over the session's request, so the bearer
// stays in the request factory and never reaches the player.
//
// The file is downloaded on a thread of its own into a temporary file (see
// MediaStore), so a file of any size plays in bounded memory and playback
// starts with the first bytes. When the server answers byte ranges and names
// the file's size, the device is random-access: a read waits, blocking the
// reader's thread, until the bytes it asks for have come, and a read or a seek
// far from what the download brings moves the download there. A read never
// hands over fewer bytes than asked for before the end of the file: the
// player's source takes a short or empty read for the end of the stream.
// Otherwise the device is sequential, reads hand over what has come and
// readyRead() tells of more.
//
// A download that fails or stalls for stallMs ends reading where the bytes
// end, and failed() is told; closing the device ends the download.
class MediaStream : public QIODevice
{
    Q_OBJECT
public:
    static constexpr int kStallTimeoutMs = 20000;

    enum class Status { connecting, streaming, finished, failed };

    explicit MediaStream(const QUrl &url, QObject *parent = nullptr, int stallMs = kStallTimeoutMs);
    ~MediaStream() override;

    // streaming while the download runs, finished once the whole file is there.
    Status status() const { return m_status; }
    // Bytes the server announced (-1 when it did not), bytes handed to the
    // reader, and bytes downloaded so far.
    qint64 totalBytes() const { return m_total; }
    qint64 deliveredBytes() const { return m_delivered; }
    qint64 storedBytes() const;
    // The temporary file the bytes go to (empty before or without one).
    QString storeFileName() const;
    // Whether the download's thread still runs.
    bool isFetching() const { return m_thread.isRunning(); }

    // Known once the head has come: random-access when the server answers ranges.
    bool isSequential() const override { return !m_seekable; }
    qint64 size() const override;
    bool seek(qint64 pos) override;
    qint64 bytesAvailable() const override;
    // The end of the file, or where the bytes end after a failure; a moment
    // without bytes is not the end.
    bool atEnd() const override;
    void close() override;

Q_SIGNALS:
    // The server answered with the file: bytes are on their way.
    void started();
    // The whole file has come.
    void downloaded();
    // The download failed: a refused address or request, a status outside
    // 2xx, a broken or stalled transfer.
    void failed();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void onHead(qint64 total, bool ranges);
    void onArrived();
    void onComplete();
    void onFailed();
    void stopFetching();

    std::shared_ptr<MediaStore> m_store;
    QThread m_thread;
    MediaFetcher *m_fetcher = nullptr;
    int m_stallMs;
    Status m_status = Status::connecting;
    qint64 m_total = -1;
    qint64 m_delivered = 0;
    qint64 m_readPos = 0;
    bool m_seekable = false;
};

} // namespace zel
