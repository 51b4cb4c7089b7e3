#pragma once

#include <QFile>
#include <QTemporaryFile>

#include <condition_variable>
#include <map>
#include <mutex>

namespace zel {

// The bytes of one media file as they come, each at its place in a temporary
// file only the user can read (removed with the store), so a file of any size
// plays without being held in memory. A download may start anywhere in the
// file, so what has come is a set of byte runs.
//
// One thread writes and another reads; a read may wait until the bytes it
// needs have come, the store has failed, or nothing has been written for a
// while.
class MediaStore
{
public:
    enum class Wait { ready, failed, stalled };

    MediaStore() = default;
    MediaStore(const MediaStore &) = delete;
    MediaStore &operator=(const MediaStore &) = delete;

    // Creates the file; false when it cannot be made.
    bool open();
    QString fileName() const { return m_writer.fileName(); }

    // The writer's side: bytes at `at`; false when the disk refused them.
    bool write(qint64 at, const char *data, qint64 size);
    // Where the running download writes its next byte, or -1 without one.
    void setTransferAt(qint64 at);
    // Nothing more will come; waiting reads end.
    void fail();

    // The reader's side: at most `size` bytes from `at`, as far as they have come.
    qint64 read(qint64 at, char *data, qint64 size);
    // Until the `size` bytes from `at` are all there, the store fails, or
    // nothing at all is written for `stallMs`.
    Wait waitFor(qint64 at, qint64 size, int stallMs);
    // Where the reader is, for a download choosing what to fetch next.
    void setReaderAt(qint64 at);

    // The number of bytes there from `at` on without a gap (0 when `at` is missing).
    qint64 presentFrom(qint64 at) const;
    // The first byte from `from` on that has not come.
    qint64 firstMissing(qint64 from) const;
    qint64 storedBytes() const;
    qint64 transferAt() const;
    qint64 readerAt() const;
    bool failed() const;

private:
    qint64 presentFromLocked(qint64 at) const;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    // The writer's handle, used by the writing thread only, and the reader's.
    QTemporaryFile m_writer;
    QFile m_reader;
    // First byte → one past the last byte of each run; runs neither touch nor overlap.
    std::map<qint64, qint64> m_runs;
    qint64 m_stored = 0;
    quint64 m_writes = 0;
    qint64 m_transferAt = -1;
    qint64 m_readerAt = 0;
    bool m_failed = false;
};

} // namespace zel
