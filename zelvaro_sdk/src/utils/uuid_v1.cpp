/*
 * Builds version-1 identifiers from a millisecond clock and reads the time back out of them. A
 * generator remembers its highest timestamp and steps past it when the clock has not advanced.
 * Callers of generate share one generator, and the mutex serialises its state changes.
 */
#include "utils/uuid_v1.h"

#include <QDateTime>
#include <QMutex>
#include <QRandomGenerator>

namespace zel {

namespace {
// 100 ns intervals between 1582-10-15 and 1970-01-01.
constexpr uint64_t kGregorianOffset = 0x01B21DD213814000ULL;
} // namespace

UuidV1::UuidV1(Clock clock)
    : m_clock(std::move(clock))
    , m_clockSeq(uint16_t(QRandomGenerator::system()->generate() & 0x3fff))
    , m_node((QRandomGenerator::system()->generate64() & 0xffffffffffffULL) | 0x010000000000ULL)
{}

QString UuidV1::generate()
{
    static QMutex mutex;
    static UuidV1 generator([] { return QDateTime::currentMSecsSinceEpoch(); });
    QMutexLocker lock(&mutex);
    return generator.next();
}

QString UuidV1::next()
{
    uint64_t timestamp = uint64_t(m_clock()) * 10000ULL + kGregorianOffset;
    if (timestamp <= m_lastTimestamp) {
        // Same millisecond: count on in 100 ns steps. A clock that went back a
        // long way gets a new clock sequence instead, as the format intends.
        if (m_lastTimestamp - timestamp > 10000ULL * 1000ULL) {
            // The limit is 10,000,000 steps of 100 ns, which is one second. Smaller steps back
            // just count on from the last timestamp.
            m_clockSeq = uint16_t((m_clockSeq + 1) & 0x3fff);
        } else {
            timestamp = m_lastTimestamp + 1;
        }
    }
    // The highest value stays on record, so while the clock remains far behind, each call takes
    // the next clock sequence.
    m_lastTimestamp = std::max(m_lastTimestamp, timestamp);

    const uint32_t timeLow = uint32_t(timestamp & 0xffffffffULL);
    const uint16_t timeMid = uint16_t((timestamp >> 32) & 0xffff);
    // The version digit makes this group start with "1", which unixMillisOf checks and then masks
    // off.
    const uint16_t timeHiAndVersion = uint16_t(((timestamp >> 48) & 0x0fff) | 0x1000);
    // Sets the two variant bits to 10, so this group starts with 8, 9, a or b.
    const uint16_t clockSeq = uint16_t((m_clockSeq & 0x3fff) | 0x8000);
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(timeLow, 8, 16, QLatin1Char('0'))
        .arg(timeMid, 4, 16, QLatin1Char('0'))
        .arg(timeHiAndVersion, 4, 16, QLatin1Char('0'))
        .arg(clockSeq, 4, 16, QLatin1Char('0'))
        .arg(m_node, 12, 16, QLatin1Char('0'));
}

int64_t UuidV1::unixMillisOf(const QString &uuid)
{
    const QStringList parts = uuid.split(QLatin1Char('-'));
    if (uuid.size() != 36 || parts.size() != 5 || parts[2].size() != 4 ||
        parts[2].at(0) != QLatin1Char('1'))
        return -1;
    bool ok1, ok2, ok3;
    const uint64_t low = parts[0].toULongLong(&ok1, 16);
    const uint64_t mid = parts[1].toULongLong(&ok2, 16);
    const uint64_t hi = parts[2].toULongLong(&ok3, 16) & 0x0fff;
    if (!ok1 || !ok2 || !ok3)
        return -1;
    const uint64_t timestamp = (hi << 48) | (mid << 32) | low;
    // The division drops the steps below a millisecond: up to 9,999 added steps still give the
    // same time.
    return int64_t((timestamp - kGregorianOffset) / 10000ULL);
}

} // namespace zel
