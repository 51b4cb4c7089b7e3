/*
 * Keeps a file that arrives out of order on disk, beside a map of the byte runs that have come.
 * write() puts bytes through m_writer, then merges their run into the map and wakes waiters;
 * waitFor() and read() go by that map, read() through m_reader, a second handle on the same file.
 * m_lock guards the map, counters, positions and failure flag, but neither handle.
 */
#include "widgets/media_viewer/media_store.h"

#include <QDir>

#include <chrono>

namespace zel {

bool MediaStore::open()
{
    m_writer.setFileTemplate(
        QDir(QDir::tempPath()).filePath(QStringLiteral("zelvaro-media-XXXXXX")));
    if (!m_writer.open())
        return false;
    m_reader.setFileName(m_writer.fileName());
    // Unbuffered, since a buffer filled ahead could keep a gap's old contents after the writer has
    // filled it.
    return m_reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool MediaStore::write(qint64 at, const char *data, qint64 size)
{
    if (size <= 0)
        return true;
    // The file is written by this thread only; the lock guards the runs.
    if (!m_writer.seek(at) || m_writer.write(data, size) != size || !m_writer.flush())
        return false;
    // Recorded only after the flush, so the reader's handle can already see the bytes the map
    // promises.
    std::lock_guard<std::mutex> hold(m_lock);
    qint64 first = at;
    qint64 end = at + size;
    // Merges the runs that touch or overlap the new one: with 0→100 and 200→300 there, 100 bytes
    // at 100 give the single run 0→300. m_stored falls from 200 to 0, then gains 300, so
    // overlapping bytes count once.
    auto next = m_runs.upper_bound(first);
    if (next != m_runs.begin()) {
        const auto before = std::prev(next);
        if (before->second >= first) {
            first = before->first;
            end = std::max(end, before->second);
            m_stored -= before->second - before->first;
            next = m_runs.erase(before);
        }
    }
    while (next != m_runs.end() && next->first <= end) {
        end = std::max(end, next->second);
        m_stored -= next->second - next->first;
        next = m_runs.erase(next);
    }
    m_runs.emplace(first, end);
    m_stored += end - first;
    ++m_writes;
    m_changed.notify_all();
    return true;
}

void MediaStore::setTransferAt(qint64 at)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_transferAt = at;
}

void MediaStore::fail()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_failed = true;
    m_transferAt = -1;
    m_changed.notify_all();
}

qint64 MediaStore::read(qint64 at, char *data, qint64 size)
{
    const qint64 count = std::min(size, presentFrom(at));
    if (count <= 0)
        return 0;
    // Bytes once written stay as they are, so they are read without the lock.
    if (!m_reader.seek(at))
        return 0;
    return std::max<qint64>(0, m_reader.read(data, count));
}

MediaStore::Wait MediaStore::waitFor(qint64 at, qint64 size, int stallMs)
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> hold(m_lock);
    quint64 seen = m_writes;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(stallMs);
    // Presence is checked before failure, so bytes already stored are ready even after fail().
    while (presentFromLocked(at) < size) {
        if (m_failed)
            return Wait::failed;
        if (m_changed.wait_until(hold, deadline) == std::cv_status::timeout && seen == m_writes)
            return Wait::stalled;
        // A write anywhere in the file renews the deadline: with stallMs 20000, one at 15 s moves
        // it to 35 s.
        if (seen != m_writes) {
            seen = m_writes;
            deadline = Clock::now() + std::chrono::milliseconds(stallMs);
        }
    }
    return Wait::ready;
}

void MediaStore::setReaderAt(qint64 at)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_readerAt = at;
}

// Call with m_lock held. Only the last run starting at or before `at` can hold it: in a run
// 100→200, 150 gives 50 and 200 gives 0.
qint64 MediaStore::presentFromLocked(qint64 at) const
{
    auto next = m_runs.upper_bound(at);
    if (next == m_runs.begin())
        return 0;
    const auto run = std::prev(next);
    return run->second > at ? run->second - at : 0;
}

qint64 MediaStore::presentFrom(qint64 at) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return presentFromLocked(at);
}

qint64 MediaStore::firstMissing(qint64 from) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return from + presentFromLocked(from);
}

qint64 MediaStore::storedBytes() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_stored;
}

qint64 MediaStore::transferAt() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_transferAt;
}

qint64 MediaStore::readerAt() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_readerAt;
}

bool MediaStore::failed() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_failed;
}

} // namespace zel
