#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace zel {

// Time-based identifiers (version 1): a 60-bit count of 100 ns intervals since
// 1582-10-15, a 14-bit clock sequence and a 48-bit node. The node is random
// with the multicast bit set, so no network address leaves the machine.
class UuidV1
{
public:
    // Milliseconds since the Unix epoch; injectable for tests.
    using Clock = std::function<int64_t()>;

    static QString generate();

    explicit UuidV1(Clock clock);
    // The next identifier in its 36-character lower-case hyphenated form.
    // Identifiers of one generator never repeat, also within one millisecond
    // or when the clock goes back.
    QString next();

    // The Unix time in milliseconds that an identifier's timestamp holds; -1
    // when the text is not a version-1 identifier.
    static int64_t unixMillisOf(const QString &uuid);

private:
    Clock m_clock;
    uint64_t m_lastTimestamp = 0;
    uint16_t m_clockSeq;
    uint64_t m_node;
};

} // namespace zel
